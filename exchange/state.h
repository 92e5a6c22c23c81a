// The files-and-exchange group of the engine state.
#pragma once
#include <cstdint>

namespace cvl {

struct ExchangeState {
    int32_t reserved = 0;
};

}  // namespace cvl
