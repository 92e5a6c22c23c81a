// C exports of the engine core: errors, memory, random numbers.
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "platform/platform.h"

using namespace cvl;

CVL_EXPORT void CVL_SetLastError(const char* message) { setLastError(message); }
// Points into the engine's own buffer: the caller must not free it, and the next recorded error
// overwrites the text.
CVL_EXPORT const char* CVL_GetLastError(void) { return engine().core.lastError; }

// Blocks go back through CVL_Free. The allocation may make the engine give up history before it
// returns null.
CVL_EXPORT void* CVL_Alloc(int32_t size) { return size < 0 ? nullptr : allocReduce(size); }
CVL_EXPORT void CVL_Free(void* block) { freeBlock(block); }
// memmove allows the two ranges to overlap; a null pointer or a count of 0 or less copies nothing.
CVL_EXPORT void CVL_Memcpy(void* dst, const void* src, int32_t count) {
    if (dst && src && count > 0) std::memmove(dst, src, static_cast<size_t>(count));
}
CVL_EXPORT void* BankAdrs(void* pointer) { return pointer; }

namespace {
int32_t megabytes(uint64_t bytes) {
    // Whole megabytes, rounded down: 8 GiB gives 8192. The cap keeps huge totals from turning
    // negative in the cast.
    uint64_t mb = bytes >> 20;
    return mb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mb);
}
}  // namespace

CVL_EXPORT int32_t CVL_GetTotalPhyMemory(void) { return megabytes(platform::memoryStatus().totalPhys); }
CVL_EXPORT int32_t CVL_GetAvailPhyMemory(void) { return megabytes(platform::memoryStatus().availPhys); }
CVL_EXPORT int32_t CVL_GetTotalPgMemory(void) { return megabytes(platform::memoryStatus().totalPageFile); }
CVL_EXPORT int32_t CVL_GetAvailPgMemory(void) { return megabytes(platform::memoryStatus().availPageFile); }
CVL_EXPORT int32_t CVL_GetTotalVirMemory(void) { return megabytes(platform::memoryStatus().totalVirtual); }
CVL_EXPORT int32_t CVL_GetAvailVirMemory(void) { return megabytes(platform::memoryStatus().availVirtual); }

CVL_EXPORT void CVL_SetRandomSeed(int32_t seed) {
    // Keeps the seed in the engine state as well as starting the generator from it.
    engine().core.randomSeed = seed;
    randSeed(static_cast<uint32_t>(seed));
}
