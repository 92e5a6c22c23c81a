// A view of an 8-bit image: pixels, size, row stride in bytes and the number
// of channels per pixel. Toolkit operations take views in and views out,
// parameters by value, and return false (writing nothing) when a view is
// unusable.
#pragma once
#include <cstdint>

namespace cvl::tk {

struct View {
    uint8_t* px = nullptr;
    int32_t w = 0, h = 0;
    int32_t stride = 0;    // bytes per row
    int32_t channels = 4;  // bytes per pixel

    uint8_t* row(int32_t y) const { return px + static_cast<int64_t>(y) * stride; }
    // Pixels present, sizes positive and rows long enough for the channels.
    bool usable() const {
        return px && w > 0 && h > 0 && channels > 0 && static_cast<int64_t>(stride) >= int64_t(w) * channels;
    }
    bool sameSize(const View& o) const { return w == o.w && h == o.h && channels == o.channels; }
};

// Rows per chunk of the parallel primitive for rows of `width` pixels, so a
// chunk holds about `pixels` pixels of work (at least one row).
inline int32_t rowGrain(int32_t width, int64_t pixels = 1 << 15) {
    const int64_t g = pixels / (width > 0 ? width : 1);
    return static_cast<int32_t>(g < 1 ? 1 : g > (1 << 20) ? (1 << 20) : g);
}

// A packed view (stride = width x channels).
inline View packed(uint8_t* px, int32_t w, int32_t h, int32_t channels) {
    return View{px, w, h, w * channels, channels};
}

}  // namespace cvl::tk
