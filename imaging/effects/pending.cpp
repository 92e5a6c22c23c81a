// Effects whose bodies are not built yet: each records that it is not built
// and leaves the layer unchanged.
#include "imaging/effects/artistic.h"
#include "imaging/effects/distort.h"
#include "imaging/effects/generate.h"

namespace cvl::fx {



void patternizer(EffectCall& c) { c.notBuilt(); }
void colorNoise(EffectCall& c) { c.notBuilt(); }
void hugoNoise(EffectCall& c) { c.notBuilt(); }
void perlinNoise(EffectCall& c) { c.notBuilt(); }
void lines(EffectCall& c) { c.notBuilt(); }
void points(EffectCall& c) { c.notBuilt(); }
void circles(EffectCall& c) { c.notBuilt(); }
void rectangles(EffectCall& c) { c.notBuilt(); }
void splines(EffectCall& c) { c.notBuilt(); }
void worms(EffectCall& c) { c.notBuilt(); }
void fibers(EffectCall& c) { c.notBuilt(); }
void trees(EffectCall& c) { c.notBuilt(); }
void generateNoise(EffectCall& c) { c.notBuilt(); }
void blobs(EffectCall& c) { c.notBuilt(); }
void plasma(EffectCall& c) { c.notBuilt(); }
void sinePlasma(EffectCall& c) { c.notBuilt(); }
void fractalPlasma(EffectCall& c) { c.notBuilt(); }
void generatePerlinNoise(EffectCall& c) { c.notBuilt(); }
void pattern(EffectCall& c) { c.notBuilt(); }
void patternExplorer(EffectCall& c) { c.notBuilt(); }
void clipFill(EffectCall& c) { c.notBuilt(); }
void backgrounds(EffectCall& c) { c.notBuilt(); }
void texturizeEmboss(EffectCall& c) { c.notBuilt(); }
void texturizeBump(EffectCall& c) { c.notBuilt(); }
void displacementBump(EffectCall& c) { c.notBuilt(); }
void luaFilter(EffectCall& c) { c.notBuilt(); }
void adobeCompatiblePlugIns(EffectCall& c) { c.notBuilt(); }

}  // namespace cvl::fx
