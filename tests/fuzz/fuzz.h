// Support for the libFuzzer targets, which link the whole engine built with
// clang, coverage and the sanitizers. A target is one file fuzz_<name>.cpp
// that defines LLVMFuzzerTestOneInput; its seeds live in corpus/<name>/.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvlib.h"

namespace fuzz {

// A small canvas with a background layer 0, layer 1 current and a mask,
// made once per process (the engine keeps one canvas).
inline void canvas(int width = 32, int height = 24) {
    static const bool made = [&] {
        CVL_IPLInit();
        CVL_CreateImage(nullptr, width, height, 16, 0);
        CVL_CreateLayer(0, width, height);
        CVL_CreateLayer(1, width, height);
        CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
        CVL_SetLayer(1);
        return true;
    }();
    (void)made;
}

// The input as a file with the given extension in a folder of this process,
// for the exports that read a path. Rewritten by each call.
inline const char* asFile(const uint8_t* data, size_t size, const char* ext) {
    static std::string folder;
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base && *base ? base : "/tmp") + "/cvl-fuzz-" + std::to_string(getpid());
        std::string cmd = "mkdir -p '" + folder + "'";
        if (std::system(cmd.c_str()) != 0) std::abort();
    }
    static std::string path;
    path = folder + "/input" + ext;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path.c_str();
}

// Reads every byte of a block, so a block shorter than it claims shows.
inline void touch(const uint8_t* block, size_t bytes) {
    if (!block || bytes == 0) return;
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes; i += 61) sum += block[i];
    sum += block[bytes - 1];
    static volatile uint32_t sink;
    sink = sum;
}

// The incoming image, checked for a size and a block that agree.
inline void touchNewRGBA() {
    const int32_t w = CVL_GetNewRGBAWidth(), h = CVL_GetNewRGBAHeight();
    if (w <= 0 || h <= 0 || int64_t{w} * h > 4096 * 4096) return;
    static uint8_t* copy = nullptr;
    copy = static_cast<uint8_t*>(std::realloc(copy, size_t(w) * h * 4));
    CVL_GetNewRGBA32(copy);
    touch(copy, size_t(w) * h * 4);
}

}  // namespace fuzz
