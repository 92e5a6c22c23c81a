// Support for tests that write and read files: byte buffers, the incoming
// image, and a canvas fixture with its own temporary folder.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace cvltest {

using Bytes = std::vector<uint8_t>;

// RGB24 pixels with an opaque alpha byte added.
inline Bytes toRGBA(const Bytes& rgb) {
    Bytes out(rgb.size() / 3 * 4);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        std::memcpy(&out[i * 4], &rgb[i * 3], 3);
        out[i * 4 + 3] = 255;
    }
    return out;
}

inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// The largest difference of two byte buffers (1000 when their sizes differ).
inline int maxDiff(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return 1000;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// The incoming-image buffer's pixels.
inline Bytes newRGBA() {
    Bytes b(size_t(CVL_GetNewRGBAWidth()) * CVL_GetNewRGBAHeight() * 4);
    CVL_GetNewRGBA32(b.data());
    return b;
}

// A canvas fixture with a temporary folder, removed afterwards with the
// incoming image.
class FileCanvas : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        char tmpl[] = "/tmp/cvl_files_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        CVL_DeleteNewRGBA();
        if (std::system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE() << "cleanup";
        Canvas::TearDown();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

}  // namespace cvltest
