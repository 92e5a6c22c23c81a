// The engine's random generator and its random byte tables.
#include <new>

#include "core/engine.h"

namespace cvl {

namespace {
// The generator's state belongs to the calling thread; a thread that never
// seeds starts from 1.
thread_local uint32_t randState = 1;
}  // namespace

void randSeed(uint32_t seed) { randState = seed; }

int32_t randNext() {
    randState = randState * 214013u + 2531011u;
    return static_cast<int32_t>((randState >> 16) & 0x7FFF);
}

void makeRandArrayByte(RandomTable& table, int32_t modulus, int32_t length) {
    const int32_t seed = engine().core.randomSeed;
    if (table.bytes && table.length == length && table.modulus == modulus && table.seed == seed)
        return;
    try {
        release(table.bytes);
    } catch (...) {
        setLastError("DeleteRandArrayBtye Excpt");
    }
    try {
        randSeed(static_cast<uint32_t>(seed));
        if (modulus <= 0 || length < 0) throw 0;
        table.bytes = static_cast<uint8_t*>(systemAlloc(static_cast<size_t>(length)));
        if (!table.bytes) throw std::bad_alloc();
        for (int32_t i = 0; i < length; ++i)
            table.bytes[i] = static_cast<uint8_t>(randNext() % modulus);
        table.length = length;
        table.modulus = modulus;
        table.seed = seed;
    } catch (...) {
        setLastError("MakeRandArrayByte Excpt");
    }
}

}  // namespace cvl
