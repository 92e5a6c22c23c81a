// The AVI writer: RIFF 'AVI ' with a header list, one uncompressed video
// stream, the movie list of frame chunks and an idx1 index. The sizes in the
// headers are written at the start and patched when the file is closed.
#include <cstring>

#include "exchange/animation.h"
#include "toolkit/codec_util.h"

namespace cvl {

namespace {

// Builds an uncompressed AVI as a fixed 224-byte header, a run of equal-sized frame chunks and an
// index at the end. The first frame, or close with its fallback size when no frame came, fixes the
// picture size and writes a provisional header. Appending a frame advances the frame count, the
// movi byte count and the offset list, from which the size check, the index and the final header
// are computed. close adds the index, rewrites the header over the provisional one and commits. A
// failed write sets a flag that refuses further frames and makes close drop the temporary file.
constexpr uint32_t kHeaderBytes = 12 + 12 + 8 + 56 + 12 + 8 + 56 + 8 + 40 + 12;  // up to the first frame
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint64_t kRiffLimit = 0xFFFFFFF0u;

void fourcc(uint8_t* p, const char* s) { std::memcpy(p, s, 4); }

}  // namespace

// Writes no bytes yet, since the header needs the picture size. The counters are not reset here,
// so a writer serves one file.
bool AviWriter::open(const char* path, int32_t durationMs) {
    duration_ = durationMs;
    return file_.open(path);
}

bool AviWriter::writeHeaders(int32_t width, int32_t height) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (120 + 31) /
    // 32 * 4 = 16.
    const uint32_t frameBytes = uint32_t(((int64_t{width} * 24 + 31) / 32) * 4 * height);
    const uint32_t duration = uint32_t(duration_ > 0 ? duration_ : 1);
    uint8_t h[kHeaderBytes] = {};
    uint8_t* p = h;
    fourcc(p, "RIFF");
    // The RIFF size leaves out its own first 8 bytes. One 2 x 2 frame makes a 24-byte chunk, so
    // 216 + 24 + 8 + 16 = 264 in a file of 272 bytes.
    tk::put32(p + 4, uint32_t(kHeaderBytes - 8 + moviBytes_ + 8 + 16 * uint64_t(frames_)));
    fourcc(p + 8, "AVI ");
    p += 12;
    fourcc(p, "LIST");
    tk::put32(p + 4, 4 + 8 + 56 + 12 + 8 + 56 + 8 + 40);
    fourcc(p + 8, "hdrl");
    p += 12;
    fourcc(p, "avih");
    tk::put32(p + 4, 56);
    tk::put32(p + 8, duration * 1000);  // microseconds per frame
    // Widened to 64 bits because a 1920 x 1080 frame, 6220800 bytes, times 1000 no longer fits in
    // 32.
    tk::put32(p + 12, uint32_t(uint64_t(frameBytes) * 1000 / duration));
    tk::put32(p + 20, kAvifHasIndex);
    tk::put32(p + 24, uint32_t(frames_));
    tk::put32(p + 32, 1);  // streams
    tk::put32(p + 36, frameBytes);
    tk::put32(p + 40, uint32_t(width));
    tk::put32(p + 44, uint32_t(height));
    p += 8 + 56;
    fourcc(p, "LIST");
    tk::put32(p + 4, 4 + 8 + 56 + 8 + 40);
    fourcc(p + 8, "strl");
    p += 12;
    fourcc(p, "strh");
    tk::put32(p + 4, 56);
    fourcc(p + 8, "vids");
    fourcc(p + 12, "DIB ");
    tk::put32(p + 28, duration);  // scale
    tk::put32(p + 32, 1000);      // rate: 1000 / duration frames a second
    tk::put32(p + 40, uint32_t(frames_));
    tk::put32(p + 44, frameBytes);
    tk::put32(p + 48, 0xFFFFFFFFu);  // quality: default
    tk::put16(p + 60, uint32_t(width));  // frame rectangle: left and top 0, right, bottom
    tk::put16(p + 62, uint32_t(height));
    p += 8 + 56;
    fourcc(p, "strf");
    tk::put32(p + 4, 40);
    tk::put32(p + 8, 40);
    tk::put32(p + 12, uint32_t(width));
    // A positive height declares bottom-up rows, which is why frame() writes the last row first.
    tk::put32(p + 16, uint32_t(height));
    tk::put16(p + 20, 1);
    tk::put16(p + 22, 24);
    tk::put32(p + 28, frameBytes);
    p += 8 + 40;
    fourcc(p, "LIST");
    tk::put32(p + 4, uint32_t(4 + moviBytes_));
    fourcc(p + 8, "movi");
    return file_.seek(0) && file_.write(h, sizeof h);
}

bool AviWriter::setUp(int32_t width, int32_t height) {
    if (streamReady_) return true;
    // The frame rectangle in the stream header has 16-bit fields, hence the upper limit.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return false;
    width_ = width;
    height_ = height;
    // The frames are stored uncompressed: the choice of compression is made
    // once, here, without asking.
    if (!writeHeaders(width, height)) return false;
    streamReady_ = true;
    return true;
}

bool AviWriter::frame(const uint8_t* rgb, int32_t width, int32_t height, int64_t stride, bool* wrongSize) {
    if (wrongSize) *wrongSize = false;
    if (failed_ || !rgb) return false;
    if (!streamReady_ && !setUp(width, height)) {
        failed_ = true;
        return false;
    }
    // Unlike an unusable first size, a mismatch here leaves the writer usable for later frames.
    if (width != width_ || height != height_) {
        if (wrongSize) *wrongSize = true;
        return false;
    }
    const int64_t rowBytes = ((int64_t{width} * 24 + 31) / 32) * 4;
    const uint64_t chunk = 8 + uint64_t(rowBytes) * uint64_t(height);
    // Checked before any byte is written, and with room for the index including this frame's
    // entry, so close can still finish a file that is nearly full.
    if (kHeaderBytes + moviBytes_ + chunk + 16 * (uint64_t(frames_) + 1) + 8 > kRiffLimit) {
        failed_ = true;  // the file would outgrow what a RIFF size can say
        return false;
    }
    uint8_t head[8];
    fourcc(head, "00db");
    tk::put32(head + 4, uint32_t(chunk - 8));
    bool ok = file_.write(head, 8);
    // Clearing the row keeps its padding bytes 0, as the loop fills just width * 3 of them.
    row_.assign(size_t(rowBytes), 0);
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* s = rgb + int64_t{y} * stride;
        for (int32_t x = 0; x < width; ++x, s += 3) {
            row_[size_t(x) * 3] = s[2], row_[size_t(x) * 3 + 1] = s[1], row_[size_t(x) * 3 + 2] = s[0];
        }
        ok = file_.write(row_.data(), row_.size());
    }
    if (!ok) {
        failed_ = true;
        return false;
    }
    // Offsets count from the 'movi' type: the first frame is at 4, and after a 24-byte chunk the
    // second is at 28.
    offsets_.push_back(uint32_t(4 + moviBytes_));
    moviBytes_ += chunk;
    ++frames_;
    return true;
}

bool AviWriter::close(int32_t fallbackWidth, int32_t fallbackHeight) {
    if (!failed_ && !streamReady_ && !setUp(fallbackWidth, fallbackHeight)) failed_ = true;
    if (failed_) {
        file_.abandon();
        return false;
    }
    const uint32_t chunk = uint32_t(((int64_t{width_} * 24 + 31) / 32) * 4 * height_);
    std::vector<uint8_t> index(8 + 16 * size_t(frames_));
    fourcc(index.data(), "idx1");
    tk::put32(index.data() + 4, uint32_t(16 * frames_));
    for (int32_t i = 0; i < frames_; ++i) {
        uint8_t* e = index.data() + 8 + 16 * size_t(i);
        fourcc(e, "00db");
        tk::put32(e + 4, kAviifKeyframe);
        tk::put32(e + 8, offsets_[size_t(i)]);
        tk::put32(e + 12, chunk);
    }
    // The chain stops at the first failure, so the rename happens only once index and final header
    // are both written.
    const bool ok = file_.seek(int64_t{kHeaderBytes} + int64_t(moviBytes_)) &&
                    file_.write(index.data(), index.size()) && writeHeaders(width_, height_) && file_.commit();
    if (!ok) file_.abandon();
    failed_ = !ok;
    return ok;
}

}  // namespace cvl
