// Artistic effects: charcoal, pencils, oil paint, glows, emboss and the other painterly looks.
#pragma once

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

// Declares one entry point per look, all with the same shape: the effect reads its sliders, flags
// and styles from the EffectCall and puts its result back through the same object. Nothing is
// returned, so a caller cannot learn from the call itself whether a toolkit step failed.
void charcoal(EffectCall& c);
void charcoal2(EffectCall& c);
void colorPencil(EffectCall& c);
void colorPencil2(EffectCall& c);
void crayon(EffectCall& c);
void pointillism(EffectCall& c);
void oilPaint(EffectCall& c);
void stipple(EffectCall& c);
void watercolorAndInk(EffectCall& c);
void halftone(EffectCall& c);
void mosaic(EffectCall& c);
void bevel(EffectCall& c);
void crackle(EffectCall& c);
void dropShadow(EffectCall& c);
void emboss(EffectCall& c);
void fingerprint(EffectCall& c);
void frostedGlass(EffectCall& c);
void gausy(EffectCall& c);
void glow(EffectCall& c);
void glowInner(EffectCall& c);
void glowOuter(EffectCall& c);
void scribble(EffectCall& c);
void bump(EffectCall& c);
void emboss2(EffectCall& c);
void emboss3(EffectCall& c);
void emboss4(EffectCall& c);
void outliner1(EffectCall& c);
void outliner2(EffectCall& c);

}  // namespace cvl::fx
