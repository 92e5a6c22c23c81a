// Effects whose bodies are not built yet: each records that it is not built
// and leaves the layer unchanged.
#include "imaging/effects/artistic.h"
#include "imaging/effects/distort.h"
#include "imaging/effects/generate.h"

namespace cvl::fx {

// Gives each of these effect names a body that hands its EffectCall straight to notBuilt, reading
// no slider, style or flag and touching no pixel buffer itself. All share the signature that
// EffectEntry::body points to, so a table entry can hold any of them like a working effect. A
// working body with the same name and signature must take the place of the definition here, since
// two definitions in one namespace break the link.
void charcoal(EffectCall& c) { c.notBuilt(); }
void charcoal2(EffectCall& c) { c.notBuilt(); }
void colorPencil(EffectCall& c) { c.notBuilt(); }
void colorPencil2(EffectCall& c) { c.notBuilt(); }
void crayon(EffectCall& c) { c.notBuilt(); }
void pointillism(EffectCall& c) { c.notBuilt(); }
void oilPaint(EffectCall& c) { c.notBuilt(); }
void stipple(EffectCall& c) { c.notBuilt(); }
void watercolorAndInk(EffectCall& c) { c.notBuilt(); }
void halftone(EffectCall& c) { c.notBuilt(); }
void mosaic(EffectCall& c) { c.notBuilt(); }
void bevel(EffectCall& c) { c.notBuilt(); }
void crackle(EffectCall& c) { c.notBuilt(); }
void dropShadow(EffectCall& c) { c.notBuilt(); }
void emboss(EffectCall& c) { c.notBuilt(); }
void fingerprint(EffectCall& c) { c.notBuilt(); }
void frostedGlass(EffectCall& c) { c.notBuilt(); }
void gausy(EffectCall& c) { c.notBuilt(); }
void glow(EffectCall& c) { c.notBuilt(); }
void glowInner(EffectCall& c) { c.notBuilt(); }
void glowOuter(EffectCall& c) { c.notBuilt(); }
void scribble(EffectCall& c) { c.notBuilt(); }
void bump(EffectCall& c) { c.notBuilt(); }
// The numbered forms are functions of their own; none forwards to emboss, so giving one a working
// body does not change the others.
void emboss2(EffectCall& c) { c.notBuilt(); }
void emboss3(EffectCall& c) { c.notBuilt(); }
void emboss4(EffectCall& c) { c.notBuilt(); }
void outliner1(EffectCall& c) { c.notBuilt(); }
void outliner2(EffectCall& c) { c.notBuilt(); }

// The geometric bodies take the same single argument, so centre, angle or amount would have to
// come out of the EffectCall and not from extra parameters; a changed signature would no longer
// fit EffectEntry::body.
void elliptical(EffectCall& c) { c.notBuilt(); }
void lens(EffectCall& c) { c.notBuilt(); }
void marbleOld(EffectCall& c) { c.notBuilt(); }
void marble(EffectCall& c) { c.notBuilt(); }
void distortByScratchLayer(EffectCall& c) { c.notBuilt(); }
void offset(EffectCall& c) { c.notBuilt(); }
void perspective(EffectCall& c) { c.notBuilt(); }
void warp(EffectCall& c) { c.notBuilt(); }
void warpEdge(EffectCall& c) { c.notBuilt(); }
void warp3Point(EffectCall& c) { c.notBuilt(); }
void stretch(EffectCall& c) { c.notBuilt(); }
void stretchEdge(EffectCall& c) { c.notBuilt(); }
void verticalPivot(EffectCall& c) { c.notBuilt(); }
void horizontalPivot(EffectCall& c) { c.notBuilt(); }
void skew(EffectCall& c) { c.notBuilt(); }
void pinch(EffectCall& c) { c.notBuilt(); }
void ripple(EffectCall& c) { c.notBuilt(); }
void spin(EffectCall& c) { c.notBuilt(); }
void spinWave(EffectCall& c) { c.notBuilt(); }
void wave(EffectCall& c) { c.notBuilt(); }
void wow(EffectCall& c) { c.notBuilt(); }
void zigZag(EffectCall& c) { c.notBuilt(); }
void twirl(EffectCall& c) { c.notBuilt(); }
void sineDistortion(EffectCall& c) { c.notBuilt(); }
void kaleidoscope(EffectCall& c) { c.notBuilt(); }
void scratch(EffectCall& c) { c.notBuilt(); }
// Separate from wave above: the two differ by one letter, and each needs its own definition.
void waves(EffectCall& c) { c.notBuilt(); }
void divider(EffectCall& c) { c.notBuilt(); }
void carpet(EffectCall& c) { c.notBuilt(); }
void glass(EffectCall& c) { c.notBuilt(); }
void voxel(EffectCall& c) { c.notBuilt(); }
void zoom(EffectCall& c) { c.notBuilt(); }
void reduce(EffectCall& c) { c.notBuilt(); }
void rotate(EffectCall& c) { c.notBuilt(); }
// Shares nothing with rotate, so a table entry has to point at the one it means.
void rotateV2(EffectCall& c) { c.notBuilt(); }
void horizontalFlip(EffectCall& c) { c.notBuilt(); }
void verticalFlip(EffectCall& c) { c.notBuilt(); }
void tilt(EffectCall& c) { c.notBuilt(); }
void seamless(EffectCall& c) { c.notBuilt(); }

// The generating bodies follow the same rule as those above: control returns to the caller as soon
// as notBuilt does, with no allocation here to release.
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
// Does not call displacementBumpFromScript, which takes a path, strength, offset flag and colour
// where this takes an EffectCall.
void displacementBump(EffectCall& c) { c.notBuilt(); }
void luaFilter(EffectCall& c) { c.notBuilt(); }
void adobeCompatiblePlugIns(EffectCall& c) { c.notBuilt(); }

}  // namespace cvl::fx
