// Generators, textures, scripts and plug-ins: effects that paint new content or run outside code.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

void patternizer(EffectCall& c);
void colorNoise(EffectCall& c);
void hugoNoise(EffectCall& c);
void perlinNoise(EffectCall& c);
void lines(EffectCall& c);
void points(EffectCall& c);
void circles(EffectCall& c);
void rectangles(EffectCall& c);
void splines(EffectCall& c);
void worms(EffectCall& c);
void fibers(EffectCall& c);
void trees(EffectCall& c);
void generateNoise(EffectCall& c);
void blobs(EffectCall& c);
void plasma(EffectCall& c);
void sinePlasma(EffectCall& c);
void fractalPlasma(EffectCall& c);
void generatePerlinNoise(EffectCall& c);
void pattern(EffectCall& c);
void patternExplorer(EffectCall& c);
void clipFill(EffectCall& c);
void backgrounds(EffectCall& c);
void texturizeEmboss(EffectCall& c);
void texturizeBump(EffectCall& c);
// Fills src with the premultiplied layer, then calls the exported bump function, which takes its
// input from that buffer.
void displacementBump(EffectCall& c);
// Hands the sliders over in raw tenths to the function registered in the engine; with none
// registered it only records an error.
void luaFilter(EffectCall& c);
// Uses nothing from the call; it keeps the common signature and records a message.
void adobeCompatiblePlugIns(EffectCall& c);

}  // namespace cvl::fx
