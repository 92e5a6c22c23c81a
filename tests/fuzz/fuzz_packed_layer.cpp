// A packed layer from the host: any bytes load into the layer or are
// refused, and what is packed again unpacks to the same pixels.
#include <vector>

#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::canvas();
    CVL_LoadRGBA32LayerCompressed(data, 0, int32_t(size), 1);
    std::vector<uint8_t> packed(32 * 24 * 4 * 2 + 64);
    const int32_t n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 1, 6);
    if (n <= 0) return 0;
    std::vector<uint8_t> before(32 * 24 * 4), after(32 * 24 * 4);
    CVL_GetRGBA32Layer(before.data(), 32 * 4, 1);
    CVL_LoadRGBA32LayerCompressed(packed.data(), 0, n, 1);
    CVL_GetRGBA32Layer(after.data(), 32 * 4, 1);
    if (before != after) std::abort();
    return 0;
}
