// The generator effects of the effect-script runner: each paints a picture
// over a width x height B, G, R, A image in place, combining its colour with
// what is there by a drawing mode, from the chain entry's 20 values. The
// same values (seed included) paint the same picture.
//
// Drawing modes: 0 replace, 1 average, 2 add, 3 subtract, 4 multiply,
// 5 screen, 6 darken, 7 lighten, 8 difference, 9 exclusive or, 10 invert
// (the colour is not used), 11 overlay, 12 normal paint, 13 colour burn,
// 14 colour dodge, 15 hard light, 16 soft light, 17 exclusion; any other
// value paints normally. Painting also raises the alpha to the coverage.
#pragma once
#include <cstdint>

namespace cvl::tk::generators {

int32_t lines(uint8_t* px, int32_t w, int32_t h, const int32_t* v);          // 1
int32_t circles(uint8_t* px, int32_t w, int32_t h, const int32_t* v);        // 2
int32_t rectangles(uint8_t* px, int32_t w, int32_t h, const int32_t* v);     // 3
int32_t splines(uint8_t* px, int32_t w, int32_t h, const int32_t* v);        // 4
int32_t plasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 5
int32_t perlin(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 11
int32_t blobs(uint8_t* px, int32_t w, int32_t h, const int32_t* v);          // 20
int32_t noise(uint8_t* px, int32_t w, int32_t h, const int32_t* v);          // 21
int32_t sinePlasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v);     // 24
int32_t worms(uint8_t* px, int32_t w, int32_t h, const int32_t* v);          // 37
int32_t pattern(uint8_t* px, int32_t w, int32_t h, const int32_t* v);        // 42
int32_t points(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 43
int32_t fractalPlasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v);  // 55
int32_t trees(uint8_t* px, int32_t w, int32_t h, const int32_t* v);          // 58
int32_t fibers(uint8_t* px, int32_t w, int32_t h, const int32_t* v);         // 59

}  // namespace cvl::tk::generators
