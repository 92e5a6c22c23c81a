// A file given to CVL_ReadFromFile and the other path readers: decoded into
// NewRGBA or refused, never a read or write outside a buffer, never a leak.
// Built once per format so each gets its own seeds and budget.
#include <vector>

#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::canvas();
    const char* path = fuzz::asFile(data, size, "");
    if (CVL_ReadFromFile(path)) {
        fuzz::touchNewRGBA();
        const int32_t w = CVL_GetNewRGBAWidth(), h = CVL_GetNewRGBAHeight();
        if (int64_t{w} * h <= 512 * 512) {
            std::vector<uint8_t> rgb(size_t(w) * h * 3);
            CVL_ReadFromFileRGB24(rgb.data(), w, h, path);
            CVL_SetInNewRGBA();
        }
    }
    CVL_GetDPIFromFile(path);
    CVL_GetWidthFromPNG(path);
    return 0;
}
