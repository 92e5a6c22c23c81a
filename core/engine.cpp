// The engine state and failure reporting.
#include "core/engine.h"

#include <cstring>

namespace cvl {

EngineState& engine() {
    // Built on first use, before any export runs; lives until the process ends.
    static EngineState* state = new EngineState();
    return *state;
}

void setLastError(const char* message) {
    char* dst = engine().core.lastError;
    std::memset(dst, 0, sizeof(engine().core.lastError));
    if (message) std::strncpy(dst, message, sizeof(engine().core.lastError) - 1);
}

}  // namespace cvl
