// Blend-mode names and their codes.
#pragma once
#include <cstdint>

namespace cvl {

constexpr int32_t kBlendModeCount = 76;  // codes 0..75; 31 has no name

// The code of a name by exact, case-sensitive comparison; 0 when unknown or null.
int32_t blendModeCode(const char* name);
// The name of a code, or null for 31 and codes outside the table.
const char* blendModeName(int32_t code);

}  // namespace cvl
