// Parameters of the alpha blend modes.
#pragma once
#include <cstdint>

namespace cvl {

struct AlphaModeState {
    int32_t reserved = 0;
};

}  // namespace cvl
