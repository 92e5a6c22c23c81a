// The scanner through SANE: the first listed device (there is no selection
// dialog), one colour image per acquisition, read frame by frame.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>

#include "platform/desktop.h"

namespace cvl::platform {

namespace {

constexpr int64_t kMaxSide = 10000;

// SANE from init to exit, for the length of one call.
struct SaneSession {
    bool ok = false;
    SaneSession() {
        SANE_Int version = 0;
        ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~SaneSession() {
        if (ok) sane_exit();
    }
};

std::string firstDevice() {
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list || !list[0] || !list[0]->name) return {};
    return list[0]->name;
}

// Asks for colour scanning when the device has a mode option that offers it.
void chooseColour(SANE_Handle h) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d) return;
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0 || d->type != SANE_TYPE_STRING) continue;
        if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || !SANE_OPTION_IS_SETTABLE(d->cap)) return;
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
            if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
                std::vector<char> value(size_t(d->size > 0 ? d->size : 16), 0);
                std::strncpy(value.data(), *s, value.size() - 1);
                sane_control_option(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                return;
            }
        return;
    }
}

// One sample of a line as 8 bits.
uint8_t sample(const uint8_t* line, int64_t index, int depth) {
    if (depth == 8) return line[index];
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, line + index * 2, 2);
        return uint8_t(v >> 8);
    }
    // 1 bit: a set bit is black.
    return (line[index >> 3] >> (7 - (index & 7))) & 1 ? 0 : 255;
}

struct Scan {
    SANE_Handle h = nullptr;
    ~Scan() {
        if (h) {
            sane_cancel(h);
            sane_close(h);
        }
    }
};

}  // namespace

bool scannerAvailable() {
    SaneSession s;
    return s.ok && !firstDevice().empty();
}

std::string scannerSelect() {
    SaneSession s;
    return s.ok ? firstDevice() : std::string();
}

bool scannerAcquire(const std::string& device, std::vector<uint8_t>& rgba, int32_t* width, int32_t* height,
                    std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    SaneSession s;
    if (!s.ok) return fail("the scanner library did not start");
    const std::string name = device.empty() ? firstDevice() : device;
    if (name.empty()) return fail("no scanner");
    Scan scan;
    if (sane_open(name.c_str(), &scan.h) != SANE_STATUS_GOOD) {
        scan.h = nullptr;
        return fail("the scanner cannot be opened");
    }
    chooseColour(scan.h);
    std::vector<uint8_t> out;
    int64_t w = 0, rows = 0;
    bool last = false;
    while (!last) {
        if (sane_start(scan.h) != SANE_STATUS_GOOD) return fail("the scan did not start");
        SANE_Parameters p;
        if (sane_get_parameters(scan.h, &p) != SANE_STATUS_GOOD) return fail("the scan has no parameters");
        last = p.last_frame;
        if (p.pixels_per_line < 1 || p.pixels_per_line > kMaxSide || p.bytes_per_line < 1 ||
            !(p.depth == 1 || p.depth == 8 || p.depth == 16))
            return fail("the scan has an unusable form");
        if (w && w != p.pixels_per_line) return fail("the frames of the scan differ in size");
        w = p.pixels_per_line;
        const int channels = p.format == SANE_FRAME_RGB ? 3 : 1;
        if (channels == 3 && p.depth == 1) return fail("the scan has an unusable form");
        std::vector<uint8_t> line(size_t(p.bytes_per_line));
        size_t filled = 0;
        int64_t y = 0;
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status st =
                sane_read(scan.h, line.data() + filled, SANE_Int(line.size() - filled), &got);
            if (st == SANE_STATUS_EOF) break;
            if (st != SANE_STATUS_GOOD) return fail("the scanner failed during the scan");
            filled += size_t(got);
            if (filled < line.size()) continue;
            filled = 0;
            if (y >= kMaxSide) return fail("the scan is too long");
            if (int64_t(out.size()) < (y + 1) * w * 4) out.resize(size_t((y + 1) * w * 4), 0);
            uint8_t* o = out.data() + y * w * 4;
            for (int64_t x = 0; x < w; ++x, o += 4) {
                o[3] = 255;
                switch (p.format) {
                    case SANE_FRAME_RGB:
                        for (int c = 0; c < 3; ++c) o[c] = sample(line.data(), x * 3 + c, p.depth);
                        break;
                    case SANE_FRAME_GRAY: o[0] = o[1] = o[2] = sample(line.data(), x, p.depth); break;
                    case SANE_FRAME_RED: o[0] = sample(line.data(), x, p.depth); break;
                    case SANE_FRAME_GREEN: o[1] = sample(line.data(), x, p.depth); break;
                    case SANE_FRAME_BLUE: o[2] = sample(line.data(), x, p.depth); break;
                }
            }
            ++y;
        }
        if (y < 1) return fail("the scan gave no lines");
        rows = rows ? std::min(rows, y) : y;
    }
    out.resize(size_t(rows * w * 4));
    rgba = std::move(out);
    *width = int32_t(w);
    *height = int32_t(rows);
    return true;
}

}  // namespace cvl::platform
