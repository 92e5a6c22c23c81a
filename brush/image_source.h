// Reading a picture file into packed RGBA32 pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace cvl {

// False when the toolkit is not started, the file is missing or not a
// picture, or the picture is empty; `pixels` then stays untouched.
bool readImageFileRGBA(const char* path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

}  // namespace cvl
