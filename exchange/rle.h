// Run-length line codecs that narrow 16-bit data to 8 bits: one for RGBA64
// pixels (5-byte records: run length, R, G, B, A high bytes) and one for
// single 16-bit values such as the mask (2-byte records: run length, value).
#pragma once
#include <cstdint>

namespace cvl {

// Encodes `count` pixels; returns the bytes written (at most 5 x count).
int32_t rleEncodePixels(const uint16_t* src, uint8_t* dst, int32_t count);
// Decodes until `count` pixels are written; a run that would pass the end is
// cut there. A run length of 0 (never written by the encoder) ends the line
// early, so no more than `count` records are ever read; `srcBytes` bounds the
// source further (negative: the source holds the records of a whole line).
void rleDecodePixels(const uint8_t* src, uint16_t* dst, int32_t count, int64_t srcBytes = -1);

// Encodes `count` values; returns the bytes written (at most 2 x count).
int32_t rleEncodeValues(const uint16_t* src, uint8_t* dst, int32_t count);
void rleDecodeValues(const uint8_t* src, uint16_t* dst, int32_t count, int64_t srcBytes = -1);

}  // namespace cvl
