// Effect scripts (tips, grit and texture sources): any text loads or is
// refused; a loaded script of a modest size runs.
#include <vector>

#include "fuzz.h"
#include "toolkit/effect_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = fuzz::asFile(data, size, ".txt");
    int32_t w = 0, h = 0;
    cvl::tk::readScriptHeader(path, &w, &h);
    cvl::tk::EffectScript script;
    if (!script.loadFromFile(path)) return 0;
    if (int64_t{script.width()} * script.height() > 96 * 96) return 0;
    std::vector<uint8_t> out(size_t(script.width()) * script.height() * 4);
    script.execute(out.data());
    fuzz::touch(out.data(), out.size());
    return 0;
}
