// The open animation writers: an AVI of uncompressed 24-bit frames and an
// animated GIF, each written beside its final name and moved into place when
// it is closed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "exchange/atomic_file.h"

namespace cvl {

// An AVI file: one video stream of bottom-up BGR frames at 1000 / duration
// frames per second, with an index of every frame.
class AviWriter {
public:
    bool open(const char* path, int32_t durationMs);
    // Appends a frame of RGB24 rows (stride in bytes). The first frame fixes
    // the stream's size; a frame of another size is refused. A failed write
    // marks the writer failed, and a failed writer writes nothing more.
    bool frame(const uint8_t* rgb, int32_t width, int32_t height, int64_t stride, bool* wrongSize);
    // Finishes the headers and index and moves the file into place; false
    // when anything failed (the earlier file is then untouched).
    bool close(int32_t fallbackWidth, int32_t fallbackHeight);
    bool failed() const { return failed_; }
    int32_t frameIndex() const { return frames_; }
    int32_t duration() const { return duration_; }

private:
    bool setUp(int32_t width, int32_t height);
    bool writeHeaders(int32_t width, int32_t height);
    AtomicFile file_;
    int32_t duration_ = 0;
    int32_t width_ = 0, height_ = 0;
    bool streamReady_ = false, failed_ = false;
    int32_t frames_ = 0;
    uint64_t moviBytes_ = 0;
    std::vector<uint32_t> offsets_;  // of each frame chunk, from the movi list's type
    std::vector<uint8_t> row_;
};

// An animated GIF: the palette given at creation as the global colour table,
// each frame with its own 256-colour table.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    bool open(const char* path, int32_t width, int32_t height, const uint8_t palette[1024]);
    // Appends a frame of palette indices with its palette (R, G, B, 0 each).
    bool frame(const uint8_t* indices, const uint8_t palette[1024], int32_t delay);
    bool close();
    bool failed() const { return failed_; }

private:
    static int output(void* gif, const uint8_t* bytes, int count);
    AtomicFile file_;
    void* gif_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    bool failed_ = false;
};

}  // namespace cvl
