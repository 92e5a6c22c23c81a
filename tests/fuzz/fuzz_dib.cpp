// The clipboard's device-independent bitmaps: any bytes are measured and
// decoded or refused; a decoded image is as large as measured, and a BMP
// file made of the bytes converts back without a read outside them.
#include <vector>

#include "fuzz.h"
#include "toolkit/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> dib(data, data + size);  // exactly as long as the input
    int32_t w = 0, h = 0;
    if (cvl::tk::dibDimensions(dib.data(), dib.size(), &w, &h)) {
        if (w <= 0 || h <= 0) std::abort();
        if (int64_t{w} * h <= 1024 * 1024) {
            std::vector<uint8_t> px(size_t(w) * h * 4);
            if (cvl::tk::decodeDib(dib.data(), dib.size(), 255, px.data(), px.size())) fuzz::touch(px.data(), px.size());
            // Too small a destination is refused.
            if (px.size() > 4 && cvl::tk::decodeDib(dib.data(), dib.size(), 255, px.data(), px.size() - 4)) std::abort();
        }
    } else {
        uint8_t px[64];
        cvl::tk::decodeDib(dib.data(), dib.size(), 255, px, sizeof px);
    }
    const std::vector<uint8_t> file = cvl::tk::bmpFileOfDib(dib.data(), dib.size());
    const std::vector<uint8_t> back = cvl::tk::dibOfBmpFile(file.data(), file.size());
    fuzz::touch(back.data(), back.size());
    const std::vector<uint8_t> asFile = cvl::tk::dibOfBmpFile(dib.data(), dib.size());
    fuzz::touch(asFile.data(), asFile.size());
    return 0;
}
