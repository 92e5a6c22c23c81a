// Reading files that fail loses no memory on the engine's own paths, and
// only a bounded amount inside ImageMagick (see tests/lsan.supp).
#include <malloc.h>

#include "file_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CVL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CVL_ASAN 1
#endif
#ifdef CVL_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using cvltest::Bytes;

namespace {

// Bytes of heap in use now.
long heapInUse() {
#ifdef CVL_ASAN
    return long(__sanitizer_get_current_allocated_bytes());
#else
    return long(mallinfo2().uordblks);
#endif
}

class Leaks : public cvltest::FileCanvas {
protected:
    // The heap's growth over `times` reads, after two reads that warm up
    // whatever the libraries keep for good.
    long growth(int32_t (*read)(const char*), const std::string& path, int times) {
        read(path.c_str());
        read(path.c_str());
        const long before = heapInUse();
        for (int i = 0; i < times; ++i) EXPECT_EQ(read(path.c_str()), 0);
        return heapInUse() - before;
    }
};

// A file of the format cut after its header.
Bytes cut(const std::string& path, size_t keep) {
    Bytes b = cvltest::readFile(path);
    b.resize(std::min(b.size(), keep));
    return b;
}

TEST_F(Leaks, FailingFilesLoseNothingOnTheEnginesOwnReaders) {
    makeCanvas(8, 8);
    // A PCX and an icon whose pixels are missing.
    Bytes pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[8] = 19, pcx[10] = 9, pcx[65] = 1, pcx[66] = 20;
    Bytes ico = {0, 0, 1, 0, 1, 0, 5, 4, 0, 0, 1, 0, 32, 0, 0x88, 0, 0, 0, 22, 0, 0, 0, 40, 0, 0, 0, 5, 0, 0, 0, 8, 0};
    ico.resize(22 + 40 + 20, 0);
    ico[22 + 14] = 32;
    const struct {
        const char* name;
        Bytes file;
    } files[] = {{"bad.pcx", pcx}, {"bad.ico", ico}};
    for (const auto& f : files) {
        const std::string p = path(f.name);
        cvltest::writeFile(p, f.file);
        EXPECT_LE(growth(CVL_ReadFromFileRAW, p, 20), 1024) << f.name;
        EXPECT_LE(growth(CVL_ReadFromFile, p, 20), 1024) << f.name;
    }
}

TEST_F(Leaks, ImageMagicksLossOnAFailingFileIsBounded) {
    makeCanvas(8, 8);
    const Bytes rgb(20 * 10 * 3, 90);
    // An SGI file (written by ImageMagick itself) cut in the middle of its rows.
    const std::string whole = path("whole.sgi");
    {
        Bytes sgi = {0x01, 0xDA, 0, 1, 0, 3, 0, 20, 0, 10, 0, 3};
        sgi.resize(512, 0);
        sgi[15] = 255;  // maximum value
        sgi.insert(sgi.end(), rgb.begin(), rgb.end());
        cvltest::writeFile(whole, sgi);
    }
    ASSERT_EQ(CVL_ReadFromFileRAW(whole.c_str()), 1);
    const std::string p = path("bad.sgi");
    cvltest::writeFile(p, cut(whole, 512 + 100));
    // At most one ImageInfo (16.8 KB) a read, whatever the file claims.
    EXPECT_LE(growth(CVL_ReadFromFileRAW, p, 20), 20 * 17 * 1024);
}

}  // namespace
