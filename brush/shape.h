// Brush tips: the round tip and image tips taken from an effect script or a
// picture file, with the cache of the last shape image.
#pragma once
#include <cstdint>

namespace cvl {

// Builds the tip in brushBuffer for the current brush size. `original`
// selects the first builder's variant (picture files only, no blur, integer
// centre of the round tip).
void setBrushShape(const char* source, int32_t parameter, bool original);
void unloadBrushShape();

// The round tip alone.
void buildRoundTip(bool original);

}  // namespace cvl
