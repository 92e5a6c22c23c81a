// The scripting exports.
#include "core/engine.h"
#include "scripting/lua_host.h"

CVL_EXPORT void CVL_LuaFilterRun(const char* path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2,
                                 int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6,
                                 int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2,
                                 int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6) {
    cvl::guardedVoid("LuaFilterRun Excpt", [&] {
        cvl::runLuaFilter(path, variantVal, sliderVal1, sliderVal2, sliderVal3, sliderVal4, sliderVal5, sliderVal6,
                          styleVal1, styleVal2, flagVal1, flagVal2, flagVal3, flagVal4, flagVal5, flagVal6);
    });
}
