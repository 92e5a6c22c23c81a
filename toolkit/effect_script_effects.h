// The numbered effects of the effect-script runner beyond the turn (51).
// Each runs in place on a width x height image of 4 bytes per pixel in
// B, G, R, A order, with the chain entry's 16 parameter values.
#pragma once
#include <cstdint>

namespace cvl::tk::effects {

int32_t mirrorTiles(uint8_t* px, int32_t w, int32_t h, const int32_t* v);  // 6
int32_t boxBlur(uint8_t* px, int32_t w, int32_t h, const int32_t* v);      // 13
int32_t twirl(uint8_t* px, int32_t w, int32_t h, const int32_t* v);        // 16
int32_t edges(uint8_t* px, int32_t w, int32_t h, const int32_t* v);        // 19
int32_t emboss(uint8_t* px, int32_t w, int32_t h, const int32_t* v);       // 23
int32_t bump(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 27
int32_t colorize(uint8_t* px, int32_t w, int32_t h, const int32_t* v);     // 28
int32_t offset(uint8_t* px, int32_t w, int32_t h, const int32_t* v);       // 49
int32_t zoom(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 54

}  // namespace cvl::tk::effects
