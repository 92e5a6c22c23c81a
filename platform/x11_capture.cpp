// The screen grab: the X root window read back with GetImage in Z format and
// turned into RGBA32 through the visual's colour masks.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/x11_connection.h"

namespace cvl::platform {

namespace {

int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}
uint8_t channel(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    const int s = shiftOf(mask);
    const uint32_t max = mask >> s;
    return uint8_t(((v & mask) >> s) * 255 / max);
}

const xcb_visualtype_t* rootVisual(const xcb_screen_t* screen) {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) return v.data;
    return nullptr;
}

}  // namespace

void screenSize(int32_t* width, int32_t* height) {
    XConnection x;
    if (x.ok()) {
        *width = x.screen()->width_in_pixels;
        *height = x.screen()->height_in_pixels;
        return;
    }
    // The metrics of a display-less machine: the classic default screen.
    *width = 1024;
    *height = 768;
}

bool captureScreen(std::vector<uint8_t>& rgba, int32_t* width, int32_t* height, std::string* why) {
    XConnection x;
    if (!x.ok()) {
        if (why) *why = "no display";
        return false;
    }
    const xcb_screen_t* s = x.screen();
    const int32_t w = s->width_in_pixels, h = s->height_in_pixels;
    const xcb_visualtype_t* visual = rootVisual(s);
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || w < 1 || h < 1) {
        if (why) *why = "the screen is not a true-colour display";
        return false;
    }
    xcb_connection_t* c = x.get();
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    // In bands of rows, so that no reply outgrows the server's request limit.
    const uint64_t maxBytes = uint64_t(xcb_get_maximum_request_length(c)) * 4 / 2;
    const int32_t band = int32_t(std::max<uint64_t>(1, maxBytes / (uint64_t(w) * 4 + 4)));
    for (int32_t y0 = 0; y0 < h; y0 += band) {
        const int32_t rows = std::min(band, h - y0);
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, int16_t(y0), uint16_t(w), uint16_t(rows),
                             ~0u),
            nullptr);
        if (!r) {
            if (why) *why = "the server refused the screen image";
            return false;
        }
        const uint8_t* data = xcb_get_image_data(r);
        const int len = xcb_get_image_data_length(r);
        const int bytesPerPixel = r->depth > 16 ? 4 : 2;
        const int64_t stride = rows ? len / rows : 0;
        if (stride < int64_t{w} * bytesPerPixel) {
            std::free(r);
            if (why) *why = "the screen image has an unreadable form";
            return false;
        }
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* p = data + y * stride;
            uint8_t* o = rgba.data() + (size_t(y0 + y) * w) * 4;
            for (int32_t i = 0; i < w; ++i, o += 4) {
                uint32_t v = 0;
                std::memcpy(&v, p + int64_t{i} * bytesPerPixel, size_t(bytesPerPixel));
                o[0] = channel(v, visual->red_mask);
                o[1] = channel(v, visual->green_mask);
                o[2] = channel(v, visual->blue_mask);
                o[3] = 255;
            }
        }
        std::free(r);
    }
    *width = w;
    *height = h;
    return true;
}

}  // namespace cvl::platform
