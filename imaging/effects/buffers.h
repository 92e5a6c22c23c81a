// The buffer commands and the effects that hand the whole argument block to the own filters.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

void copyToBuffer(EffectCall& c);
void swapWithBuffer(EffectCall& c);
void loadFromBuffer(EffectCall& c);
void mergeFromBuffer(EffectCall& c);
void ownFilterPremultiplied(EffectCall& c);
void ownFilterPlain(EffectCall& c);
void ownFilterMask(EffectCall& c);
void smartBlur(EffectCall& c);

}  // namespace cvl::fx
