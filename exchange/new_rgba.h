// The incoming-image buffer (NewRGBA) that file reads, the clipboard, screen
// capture and the scanner fill.
#pragma once
#include <cstdint>

namespace cvl {

// Releases the old block, stores the size and obtains width x height x 4
// bytes from the reducing allocator; on failure the block is none while the
// size stays stored. Returns the block (or null).
uint8_t* makeNewRGBA(int32_t width, int32_t height);
// Makes a block from the reducing allocator NewRGBA, replacing the old one.
void adoptNewRGBA(uint8_t* block, int32_t width, int32_t height);
// Releases the block; the size stays.
void deleteNewRGBA();

}  // namespace cvl
