// The engine's side of the clipboard: bitmaps in and out through NewRGBA,
// the alpha rules at the boundary, and the working copy pastes land on.
#pragma once
#include <cstdint>

namespace cvl {

// Reads the clipboard's bitmap into NewRGBA with the import rule (an image
// whose alpha is all 0 becomes opaque). False, leaving NewRGBA as it was,
// when the clipboard holds no bitmap; a bitmap that cannot be read also
// records "FromClipBoard Excpt".
bool readClipboard();
// Puts an RGBA32 image on the clipboard as a DIB.
bool writeClipboard(const uint8_t* rgba, int32_t width, int32_t height);
// The export rule of rectangle exports: all 255 becomes all 0; all 0 gives
// the first pixel alpha 1.
void applyExportRule(uint8_t* rgba, int64_t pixels);

// Scales NewRGBA to width2 x height2 (each at least 1), smoothed or by the
// nearest pixel; `mode` is the resampling of a smoothed scale. False when
// the block cannot be had.
bool scaleNewRGBA(int32_t width2, int32_t height2, bool smooth, int32_t mode);
// Turns NewRGBA by an angle in hundredths of a degree (0 and 36000: none).
bool rotateNewRGBA(int32_t angle, bool smooth);
// The resampling a scale uses: bicubic for tiny images, else Lanczos.
int32_t pasteResampleMode(int32_t w, int32_t h, int32_t w2, int32_t h2);

}  // namespace cvl
