// CVL_ReadFromFileRAW: ImageMagick reads the file, its name hinting at the
// format. The first byte picks the extension, the rest is the file.
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {".ico", ".xbm", ".tga", ".pcx", ".psd", ".bmp",
                                              ".png", ".gif", ".ppm", ".sgi", ".ras", ""};
    constexpr size_t kCount = sizeof kExtensions / sizeof *kExtensions;
    if (size < 1) return 0;
    fuzz::canvas();
    if (CVL_ReadFromFileRAW(fuzz::asFile(data + 1, size - 1, kExtensions[data[0] % kCount])))
        fuzz::touchNewRGBA();
    return 0;
}
