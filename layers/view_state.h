// Settings of the view renderer that persist between calls.
#pragma once
#include <cstdint>

namespace cvl {

struct ViewState {
    int32_t reserved = 0;
};

}  // namespace cvl
