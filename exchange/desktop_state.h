// The exchange fields for the desktop: the clipboard connection and the
// paste cache, the open AVI and GIF writers, the PDF image list and the
// chosen scanner.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exchange/animation.h"
#include "platform/desktop.h"

namespace cvl {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// The last scaled and rotated paste and the arguments that made it.
struct ClipCache {
    std::unique_ptr<uint8_t, FreeDeleter> pixels;  // RGBA32, or none
    int32_t width = 0, height = 0;
    int32_t size = 0, angle = 0, smooth = 0;
};

struct DesktopState {
    platform::ClipboardHandle clipboard;  // opened on first use
    ClipCache clipCache;

    std::unique_ptr<AviWriter> aviWriter;
    int32_t aviWidth = 0, aviHeight = 0;

    std::unique_ptr<GifWriter> gifWriter;  // the writer and its destination
    int32_t gifWidth = 0, gifHeight = 0;
    int32_t gifDelay = 0;
    uint8_t gifPalette[1024] = {};

    std::vector<std::string> pdfImages;
    std::string scannerDevice;  // "" until one is chosen
};

}  // namespace cvl
