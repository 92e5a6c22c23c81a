// The effect table: every name CVL_IPLImageProcess knows, with its family
// and body, in the order the names are compared.
#pragma once
#include <cstdint>

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

enum class EffectFamily { Buffer, OwnFilter, Tone, Blur, Artistic, Distortion, Generator };

struct EffectEntry {
    const char* name;
    EffectFamily family;
    void (*body)(EffectCall&);
};

// The entry whose name equals `name` exactly (case-sensitive), or none.
const EffectEntry* findEffect(const char* name);
int32_t effectCount();
const EffectEntry& effectAt(int32_t index);

// The dispatcher: replaces a variant of 0, needs both 32-bit buffers (result
// 0 otherwise), runs the named effect inside the common frame and returns 1.
int32_t imageProcess(EffectArgs args);

}  // namespace cvl::fx
