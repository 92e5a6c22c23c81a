// The engine's own filter library: filters chosen by name, run on a pair of
// four-byte images (a source and a destination of the same size).
//
// Two entries fill the one OwnFilterContext of the engine state and run the
// name table. The canvas entry works on srcBuffer32 / dstBuffer32; the block
// entry on any two blocks of width x height pixels with stride width x 4.
// Parameters arrive as integers in thousandths (0..1000 -> 0.0..1.0).
#pragma once
#include <cstdint>

namespace cvl {

struct OwnFilterContext {
    uint8_t* source = nullptr;       // the image read when the continue flag is 0
    uint8_t* destination = nullptr;  // the image every filter writes
    int32_t width = 0, height = 0;
    int32_t stride = 0;              // bytes per row of both images
    uint8_t continueFlag = 0;        // non-zero: the filters read the destination
    double p[6] = {};                // p1..p6 as fractions (thousandths x 0.001)
    int32_t style1 = 0, style2 = 0;
    uint8_t f[6] = {};               // f1..f6; a switch is on when it equals 1
    int32_t red = 0, green = 0, blue = 0;
    int32_t reserved = 0;
    bool canvas = false;             // true for the canvas entry (flush and mask allowed)
};

// The canvas entry. Returns 0 without doing anything when srcBuffer32 or
// dstBuffer32 is none, else 1 (the value carries no further meaning).
int32_t RunOwnFilter(const char* name, int32_t continueFlag, int32_t reserved, int32_t p1, int32_t p2,
                     int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t style1, int32_t style2,
                     int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6, int32_t red,
                     int32_t green, int32_t blue);

// The block entry. Does nothing when either block is none or the size is not
// positive. The filters that flush or write the mask do nothing here.
void RunOwnFilterOnBlock(uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                         const char* name, int32_t continueFlag, int32_t reserved, int32_t p1, int32_t p2,
                         int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t style1, int32_t style2,
                         int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6,
                         int32_t red, int32_t green, int32_t blue);

// Position of a name in the filter table (1..28), 0 when unknown.
int32_t ownFilterIndex(const char* name);

}  // namespace cvl
