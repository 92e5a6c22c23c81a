// The effects dispatcher: the common frame around every effect.
#include "core/engine.h"
#include "corvlib.h"
#include "imaging/effects/table.h"
#include "imaging/work_buffers.h"

namespace cvl::fx {

// Runs one named effect: the export packs its flat argument list into an EffectArgs, and
// imageProcess looks the name up and runs the table's body on an EffectCall. It returns 0 only
// when a working buffer does not fit the canvas; an unknown name, a skipped effect and a caught
// exception still end in 1.
int32_t imageProcess(EffectArgs args) {
    // Variant 0 asks for a random one, drawn as a remainder of 32767.
    if (args.variant == 0) args.variant = randNext() % 32767;
    ImagingState& im = engine().imaging;
    if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return 0;
    {
        // The inner scope ends the call, and with it its blocks, before the undo canvas is
        // invalidated.
        EffectCall call(args);
        try {
            if (const EffectEntry* e = findEffect(args.name)) {
                if (e->body)
                    e->body(call);
                else
                    call.notBuilt();  // a name in the table whose body is still to come
            }
        } catch (const SkipEffect&) {
            // A temporary block could not be had: the effect is skipped.
        } catch (...) {
            setLastError("IPLImageProc Excpt");
        }
        // Placed after the handlers, so the blocks are given back on the skipped and failed paths
        // too.
        call.releaseAll();
    }
    CVL_InvalidateDirtyUndoCanvas();
    return 1;
}

}  // namespace cvl::fx

CVL_EXPORT int32_t CVL_IPLImageProcess(int32_t, const char* effectName, int32_t variantVal, int32_t sliderVal1,
                                       int32_t sliderVal2, int32_t sliderVal3, int32_t sliderVal4,
                                       int32_t sliderVal5, int32_t sliderVal6, int32_t styleVal1,
                                       int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3,
                                       int32_t flagVal4, int32_t flagVal5, int32_t flagVal6, int32_t red,
                                       int32_t green, int32_t blue, const char* path) {
    cvl::fx::EffectArgs a;
    a.name = effectName;
    a.variant = variantVal;
    const int32_t sliders[6] = {sliderVal1, sliderVal2, sliderVal3, sliderVal4, sliderVal5, sliderVal6};
    const int32_t flags[6] = {flagVal1, flagVal2, flagVal3, flagVal4, flagVal5, flagVal6};
    for (int i = 0; i < 6; ++i) {
        a.slider[i] = sliders[i];
        a.flag[i] = flags[i];
    }
    a.style[0] = styleVal1;
    a.style[1] = styleVal2;
    a.red = red;
    a.green = green;
    a.blue = blue;
    a.path = path;
    return cvl::guarded("IPLImageProc Excpt", int32_t{1}, [&] { return cvl::fx::imageProcess(a); });
}
