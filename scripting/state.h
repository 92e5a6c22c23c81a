// The scripting group of the engine state.
#pragma once
#include <cstdint>

namespace cvl {

struct ScriptingState {
    int32_t reserved = 0;
};

}  // namespace cvl
