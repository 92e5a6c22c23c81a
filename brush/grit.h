// Grit patterns: the 20 dab buffers that give dabs a broken, paper-like look.
#pragma once
#include <cstdint>

namespace cvl {

// Builds the 20 patterns from the engine's random tables for the current
// brush size and grit settings. Every table read stays inside its table: a
// cell row whose reads would run past the end continues from the start.
void buildRandomGrit();

// Builds the 20 patterns from an effect script, or else an image file; a
// source that is neither leaves the patterns as they were.
void buildGritFromSource(const char* source);

// Cuts the 20 patterns from an 8-bit grey image of width x height bytes
// (rows packed). Parts of a pattern the image does not cover stay 255.
void cutGritPatterns(const uint8_t* grey, int32_t width, int32_t height);

// The per-dab change to another pattern at a random offset.
void changeGritPattern();

}  // namespace cvl
