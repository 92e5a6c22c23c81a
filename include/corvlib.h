/**
 * @file corvlib.h
 * @brief corvlib, the painting engine's flat C interface.
 *
 * Every export has C linkage and is grouped below by family; each group opens
 * with the workflow of its calls. The header is valid C99 and C++.
 *
 * Types. Window handles are void *; integers, flags, sizes, coordinates and
 * colour components are int32_t; 8-bit pixel buffers are uint8_t *, 16-bit
 * planes uint16_t *. Flags are read from their low byte unless a comment says
 * otherwise. Coordinates are canvas pixels from the top-left corner, x to the
 * right and y down.
 *
 * Pixel formats.
 * - RGBA64: the engine's own pixel, four unsigned 16-bit channels in the order
 *   red, green, blue, alpha, not premultiplied. Layers, the paint layer and the
 *   back buffer are canvas-sized RGBA64 planes, rows top-down, canvasWidth x 4
 *   16-bit elements a row. An 8-bit value v enters as v x 256 (255 becomes
 *   65280) and leaves as its high byte.
 * - RGBA32 (bytes red, green, blue, alpha) and RGB24 (bytes red, green, blue):
 *   the 8-bit exchange formats. "Packed" means rows follow each other directly
 *   (width x 4 or width x 3 bytes a row); a stride is always in bytes.
 * - BGR24 (bytes blue, green, red): only where a comment says so, notably the
 *   view that CVL_Render fills and the source of CVL_Load.
 * - The mask: one unsigned 16-bit value per canvas pixel, 65535 = fully
 *   selected (paint reaches the pixel), 0 = protected. Grey images exchanged
 *   for the mask use dark = selected, white = protected.
 *
 * Colour depths of colour arguments differ by family; every comment names the
 * depth it takes. In short: layer fills, brush colours set with CVL_SetColor,
 * tool and effect colours are 8-bit (0..255); CVL_DrawDabGrit, CVL_SetColor16,
 * CVL_ClearRGBA64 and CVL_SetLayerAlpha take 16-bit values (0..65535), of
 * which CVL_DrawDabGrit keeps the high byte only.
 *
 * Packed colours returned by the samplers: the CVL_GetRGBAAt family answers
 * 0xRRGGBBAA, the CVL_GetColorAt family 0xAARRGGBB (each byte the high byte of
 * the 16-bit channel). The window colour queries answer 0x00BBGGRR.
 *
 * Slots. The layer table has 272 slots, 0..271. Slot 1 is the bottom
 * (background) layer: CVL_CreateLayer fills it opaque white and the renderer
 * always shows it opaque. Slots 2..271 draw on top of it in ascending order;
 * slot 0 is the tracing layer, never composited as a layer. A slot index
 * outside 0..271 does nothing.
 *
 * Memory. Texts are NUL-terminated and copied when the engine keeps them;
 * buffers the host passes stay the host's and are only read or written during
 * the call, and must be as large as the comment says (the engine cannot check
 * a host buffer's size). Blocks from CVL_Alloc are released with CVL_Free;
 * every other block the engine hands out stays the engine's.
 *
 * Errors. An export that fails records a message with CVL_SetLastError and
 * returns its failure value (0, nothing, or a null pointer); nothing is rolled
 * back. Caught failures record the operation's name followed by " Excpt"
 * (for example "CreateLayer Excpt"); nothing clears the message, so a host
 * that wants to know whether a call failed sets the message to "" first and
 * reads it afterwards. Many setters return a value that carries no meaning;
 * their comments say so. A block that cannot be allocated, even after the
 * history was shortened to make room, makes the call do nothing.
 *
 * Threads. One canvas per process: every export works on the one engine state.
 * Call the engine from one thread at a time; it spreads large pixel loops over
 * its own worker threads inside a call and joins them before returning.
 *
 * Exports that are declared but not built yet are marked "Not built yet";
 * calling one fails to link or to resolve (build/cvl info --missing lists
 * them).
 */
#ifndef CORVLIB_H
#define CORVLIB_H

/** Major version of this header and library. */
#define CORVLIB_VERSION_MAJOR 0
/** Minor version. */
#define CORVLIB_VERSION_MINOR 1
/** Patch version. */
#define CORVLIB_VERSION_PATCH 0
/** The version as a text, "major.minor.patch". */
#define CORVLIB_VERSION_STRING "0.1.0"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup lifecycle Canvas lifecycle
 * @brief One canvas per process: create it, resize it, delete it.
 *
 * Workflow: CVL_IPLInit, then CVL_CreateImage once; create the layers
 * (CVL_CreateLayer, then CVL_SetLayerOptions to make each visible), select one
 * with CVL_SetLayer; paint, render, save; CVL_DeleteImage, CVL_IPLExit. To
 * change the canvas size call CVL_NewSize and then recreate every layer at the
 * new size. A host with several documents keeps their layers itself (for
 * example with CVL_GetRGBA64Layer / CVL_SetRGBA64Layer or the packed-layer
 * calls) and swaps them in, since the engine holds exactly one canvas.
 * @{
 */
/** Builds the canvas: mask (all selected), history back buffer, dab and brush buffers, one blend buffer, random tables. hostWindow: the host's main window or NULL; width, height: pixels, a value below 0 or above 10000 becomes 100 (0 is accepted); maxBrushSize: the largest brush diameter in pixels (sizes the brush buffers; keep it at most 999); ignored: unused. No layer has pixels afterwards and there is no current layer. Failure records "CreateImage Excpt" and leaves the canvas partly built. Call once, or again after CVL_DeleteImage. */
void CVL_CreateImage(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t ignored);
/** Rebuilds every canvas- and brush-sized working block for a new size and empties the history; the arguments are those of CVL_CreateImage. Layers keep their old size and pixels: recreate each with CVL_CreateLayer before drawing. Releases the paint layer and the image-processing buffers. Failure records "NewSize Excpt". Needs CVL_CreateImage before. */
void CVL_NewSize(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t ignored);
/** Releases everything the canvas owns, every layer's pixels included. Failure records "DeleteImage Excpt". The next canvas starts with CVL_CreateImage. Call it before unloading the library. */
void CVL_DeleteImage(void);
/** @} */

/**
 * @defgroup errors Error reporting
 * @brief The last failure message.
 *
 * Workflow: after a call that may fail, read CVL_GetLastError. The message is
 * never cleared by the engine; set it to "" with CVL_SetLastError before a call
 * to tell a new failure from an old one.
 * @{
 */
/** Stores message (at most 511 characters are kept) as the last error; the host may call it too, for example with "" to clear it. */
void CVL_SetLastError(const char *message);
/** Returns the last failure message: engine-owned text, empty until the first failure, overwritten by each failure. */
const char *CVL_GetLastError(void);
/** @} */

/**
 * @defgroup memory Memory and system memory figures
 * @brief Heap blocks that make room by shortening the history, and memory queries.
 * @{
 */
/** Returns a block of size bytes from the general heap, or NULL; when memory runs short it releases the oldest undo steps and tries again. Release it with CVL_Free. */
void *CVL_Alloc(int32_t size);
/** Releases a block from CVL_Alloc; NULL is ignored. */
void CVL_Free(void *block);
/** Copies count bytes from src to dst when both are non-null; overlapping regions are copied as a move. */
void CVL_Memcpy(void *dst, const void *src, int32_t count);
/** Returns pointer unchanged. */
void *BankAdrs(void *pointer);
/** Total physical memory of the machine in megabytes (truncated). */
int32_t CVL_GetTotalPhyMemory(void);
/** Available physical memory in megabytes. */
int32_t CVL_GetAvailPhyMemory(void);
/** Total swap (page file) in megabytes. */
int32_t CVL_GetTotalPgMemory(void);
/** Available swap in megabytes. */
int32_t CVL_GetAvailPgMemory(void);
/** Total virtual address space of the process in megabytes. */
int32_t CVL_GetTotalVirMemory(void);
/** Available virtual address space in megabytes. */
int32_t CVL_GetAvailVirMemory(void);
/** @} */

/**
 * @defgroup seed Random seed
 * @{
 */
/** Seeds the engine's random generator (grit, colour variation, random tables); the same seed reproduces the same strokes. The tables are rebuilt with the new seed by the next CVL_CreateImage or CVL_NewSize. */
void CVL_SetRandomSeed(int32_t seed);
/** @} */

/**
 * @defgroup host Host conveniences
 * @brief Start directory, file rename, window metrics and other small services.
 *
 * The window calls work on the platform's window model; on a machine without
 * one they answer with neutral values (0, or the defaults named).
 * @{
 */
/** Stores the application's start directory (shorter than 1024 characters, otherwise ignored); scripts are looked for under it. */
void CVL_SetStartDir(const char *startDir);
/** Renames a file; returns 1 on success, 0 on failure (for example when oldName does not exist). */
int32_t CVL_RenameFile(const char *oldName, const char *newName);
/** Turns redrawing of window on (flag 1) or off (0); returns the window system's answer. */
int32_t CVL_SetWindowRedraw(void *window, int32_t flag);
/** Asks window, its frame and its children to be redrawn; returns the window system's answer. */
int32_t CVL_RedrawWindow(void *window);
/** The system's button-face colour, 0x00BBGGRR. */
int32_t CVL_GetWindowBackgroundColor(void);
/** The system's button-text colour, 0x00BBGGRR. */
int32_t CVL_GetWindowTextColor(void);
/** Height of a window caption in pixels. */
int32_t CVL_GetWindowCaptionSize(void);
/** Height of a small (tool-window) caption in pixels. */
int32_t CVL_GetWindowSmallCaptionSize(void);
/** Thickness of a fixed dialog frame in pixels. */
int32_t CVL_GetWindowFixedFrameSize(void);
/** Thickness of a sizing frame in pixels. */
int32_t CVL_GetWindowSizedFrameSize(void);
/** Places the host window (given to CVL_CreateImage) at the rectangle left, top to right - 1, bottom - 1 in screen pixels; returns 0 if its placement cannot be read, else the window system's answer. */
int32_t CVL_SetWindowBasePos(int32_t left, int32_t top, int32_t right, int32_t bottom);
/** The system directory as engine-owned text, valid until the next call. */
const char *CVL_GetDirInfo(void);
/** 1 when the desktop composites windows, else 0. */
int32_t CVL_IsCompositionEnabled(void);
/** 1 once after the display or the system settings changed (then the flag is cleared), else 0. */
int32_t CVL_IsDisplayChanged(void);
/** x rounded down for positive values; a negative x gives trunc(x - 1), so -2.5 gives -3 and -2.0 also gives -3. */
float CVL_Floor(float x);
/** @} */

/**
 * @defgroup mousehook Mouse hook
 * @brief Where the pointer was last pressed.
 *
 * Workflow: CVL_RegisterMouseHook for the window's thread, CVL_SetMouseHookCanvas
 * for the window whose client coordinates are reported, CVL_GetMouseDownX/Y,
 * CVL_DeregisterMouseHook at the end.
 * @{
 */
/** Installs the mouse hook on the thread that owns window; returns the hook handle (NULL where the platform has none). */
void *CVL_RegisterMouseHook(void *window);
/** Stores the window whose client coordinates the hook reports; returns it. */
void *CVL_SetMouseHookCanvas(void *window);
/** Removes the hook; returns the window system's answer (0 without a hook). */
int32_t CVL_DeregisterMouseHook(void);
/** x of the last left or right button press in client pixels of the hook canvas (0 before the first). */
int32_t CVL_GetMouseDownX(void);
/** y of the last press (0 before the first). */
int32_t CVL_GetMouseDownY(void);
/** @} */

/**
 * @defgroup loading Loading pixels into layers
 * @brief 8- and 16-bit host pixels into a layer.
 *
 * A layer argument is a slot 0..271; a slot without pixels is left alone.
 * Exports without a layer argument work on the current layer (CVL_SetLayer).
 * Where an apply-mask flag is given and the mask is enabled, the mask decides
 * how much of each loaded pixel replaces the layer's.
 * @{
 */
/** Writes a BGR24 image (bytes blue, green, red) into the current layer from its top-left corner, every alpha 65535. src: rows stride bytes apart; width, height: pixels, cut at the canvas. */
void CVL_Load(const uint8_t *src, int32_t stride, int32_t width, int32_t height);
/** Places an RGBA32 image with its top-left corner at (x, y) of layer. src: width x height pixels, rows stride bytes apart; the part outside the canvas is cut; applyMask (low byte) 1 blends through the mask. Each byte becomes byte x 256. */
void CVL_LoadRGBA32Layer(const uint8_t *src, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t applyMask);
/** Loads a canvas-sized RGBA32 image into the current layer at (0, 0); stride in bytes; applyMask as for CVL_LoadRGBA32Layer. */
void CVL_LoadRGBA32(const uint8_t *src, int32_t stride, int32_t applyMask);
/** CVL_LoadRGBA32Layer through the mask (apply-mask flag 1). */
void CVL_LoadRGBA32Into(const uint8_t *src, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
/** Writes red, green, blue of the whole current layer from a canvas-sized RGB24 image (stride bytes a row); alpha is kept; applyMask as above. */
void CVL_LoadRGB24(const uint8_t *src, int32_t stride, int32_t applyMask);
/** Writes only the alpha of the whole current layer from a canvas-sized RGB24 grey image (the three bytes' grey); applyMask as above. */
void CVL_LoadRGB24ToAlpha(const uint8_t *src, int32_t stride, int32_t applyMask);
/** Copies a canvas-sized RGBA64 plane (16-bit channels, rows stride bytes apart) into layer unchanged. */
void CVL_SetRGBA64Layer(const uint16_t *src, int32_t stride, int32_t layer);
/** Copies canvasWidth x canvasHeight x 8 bytes (a packed RGBA64 plane) into layer as they are. */
void CVL_SetLayerData(const uint16_t *src, int32_t layer);
/** Copies all pixels of fromLayer into toLayer; both must have pixels. */
void CVL_CopyLayerData(int32_t fromLayer, int32_t toLayer);
/** @} */

/**
 * @defgroup reading Reading layers back
 * @brief A layer's pixels in 8- or 16-bit host buffers.
 *
 * The destination must hold the whole canvas at the stated depth; strides are
 * in bytes. 8-bit values are the high bytes of the 16-bit channels.
 * @{
 */
/** Writes the whole layer as RGBA32 into dst (canvasHeight rows, stride bytes apart). */
void CVL_GetRGBA32Layer(uint8_t *dst, int32_t stride, int32_t layer);
/** CVL_GetRGBA32Layer on the current layer. */
void CVL_GetRGBA32(uint8_t *dst, int32_t stride);
/** Writes the current layer as RGB24 (red, green, blue). */
void CVL_GetRGB24(uint8_t *dst, int32_t stride);
/** Writes layer as RGB24. */
void CVL_GetRGB24Layer(uint8_t *dst, int32_t stride, int32_t layer);
/** Writes the current layer's alpha as an RGB24 grey image (the alpha byte in all three bytes). */
void CVL_GetRGB24FromAlpha(uint8_t *dst, int32_t stride);
/** Copies the whole layer as RGBA64 (16-bit channels unchanged), rows stride bytes apart. */
void CVL_GetRGBA64Layer(uint16_t *dst, int32_t stride, int32_t layer);
/** Copies the rectangle (x, y, width, height) of layer as RGBA64 to dst's first pixel, rows stride bytes apart. Not clipped: keep the rectangle inside the canvas. */
void CVL_GetRGBA64LayerRect(uint16_t *dst, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
/** Raw copy of canvasWidth x canvasHeight x 8 bytes of layer into dst. */
void CVL_GetLayerData(uint16_t *dst, int32_t layer);
/** Red of the current layer at (x, y), 16-bit (0..65535); 0 outside the canvas or without a current layer. */
int32_t CVL_GetRed64(int32_t x, int32_t y);
/** Green at (x, y), 16-bit; 0 as for CVL_GetRed64. */
int32_t CVL_GetGreen64(int32_t x, int32_t y);
/** Blue at (x, y), 16-bit; 0 as for CVL_GetRed64. */
int32_t CVL_GetBlue64(int32_t x, int32_t y);
/** Alpha at (x, y), 16-bit; 0 as for CVL_GetRed64. */
int32_t CVL_GetAlpha64(int32_t x, int32_t y);
/** @} */

/**
 * @defgroup convert Host buffer format conversion
 * @brief Conversions between host buffers; no layer involved.
 *
 * The Rect variants' x and y move neither pointer: both address the block's
 * first pixel. Strides are in bytes; "packed" buffers have no padding.
 * @{
 */
/** Narrows width x height RGBA64 pixels (rows srcStride bytes apart) into RGB24 (rows dstStride bytes apart); nothing if a pointer is null. */
void CVL_GetRGB24FromRGBA64Rect(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride, int32_t x, int32_t y, int32_t width, int32_t height);
/** CVL_GetRGB24FromRGBA64Rect over a canvas-sized block. */
void CVL_GetRGB24FromRGBA64(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride);
/** Narrows width x height RGBA64 pixels into RGBA32; nothing if a pointer is null. */
void CVL_GetRGBA32FromRGBA64Rect(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride, int32_t x, int32_t y, int32_t width, int32_t height);
/** Narrows a width x height RGBA64 block into RGBA32. */
void CVL_GetRGBA32FromRGBA64(uint8_t *dst, int32_t dstStride, int32_t width, int32_t height, const uint16_t *src, int32_t srcStride);
/** Narrows the rectangle at source pixel (x, y) of an RGBA64 image srcWidth pixels wide into a packed RGBA32 block of width x height; not clipped; ignored: unused. */
void CVL_RGBA64RectToRGBA32(const uint16_t *src, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcWidth, int32_t ignored, uint8_t *dst);
/** As CVL_RGBA64RectToRGBA32 into packed RGB24. */
void CVL_RGBA64RectToRGBA24(const uint16_t *src, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcWidth, int32_t ignored, uint8_t *dst);
/** Writes each RGBA32 pixel's alpha byte into all three bytes of a packed RGB24 destination. */
void CVL_RGBAlphaToRGB(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
/** Sets each RGBA32 destination alpha to (R + G + B) / 3 of the RGB24 source; colour bytes untouched. */
void CVL_RGBToRGBAlpha(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
/** Copies red, green, blue from RGB24 into RGBA32; the destination alpha is untouched. */
void CVL_RGBToRGBA(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
/** Copies red, green, blue from RGBA32 into RGB24, dropping alpha. */
void CVL_RGBAToRGB(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
/** @} */

/**
 * @defgroup filling Filling layers and host buffers
 * @brief Clear a layer or a host buffer to one colour.
 * @{
 */
/** Fills the current layer with one colour; r, g, b, a are 8-bit (0..255), stored as value x 256. */
void CVL_Clear(int32_t r, int32_t g, int32_t b, int32_t a);
/** Fills layer with one 8-bit colour (0..255 each, stored x 256). No current layer needed. */
void CVL_ClearLayer(int32_t layer, int32_t r, int32_t g, int32_t b, int32_t a);
/** Fills the current layer with one 8-bit colour through the enabled mask: selected pixels take it, protected ones keep theirs, partly selected ones blend (and become opaque). */
void CVL_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);
/** As CVL_ClearMasked, also respecting the paper texture and the layer's alpha lock. */
void CVL_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);
/** Fills canvasWidth x canvasHeight RGBA64 pixels of a host buffer (rows stride bytes apart) with the 16-bit values r, g, b, a; nothing if buffer is null. */
void CVL_ClearRGBA64(uint16_t *buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
/** Fills canvasWidth x canvasHeight RGBA32 pixels of a host buffer with the bytes r, g, b, a. */
void CVL_ClearRGBA32(uint8_t *buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
/** Fills a packed width x height RGBA32 buffer with the bytes r, g, b, a. */
void CVL_ClearRGBA32Buf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);
/** @} */

/**
 * @defgroup layers Layer table and current layer
 * @brief Slots, their options, and the layer being edited.
 *
 * Workflow: CVL_CreateLayer(slot, canvas width, canvas height) gives the slot
 * pixels (slot 1 opaque white, others transparent); a new slot stays hidden
 * until CVL_SetLayerOptions makes it visible and gives its blend mode and
 * opacity; CVL_SetLayer selects the layer that painting, loading and undo
 * work on. Layers draw bottom (slot 1) to top (slot 271).
 *
 * Blend-mode names (compared exactly; an unknown name is "Normal"), by code:
 * 0 "Normal", 1 "Multiply", 2 "Screen", 3 "Darken", 4 "Lighten",
 * 5 "Difference", 6 "Negation", 7 "Exclusion", 8 "AND", 9 "OR", 10 "XOR",
 * 11 "Overlay", 12 "Hard Light", 13 "Soft Light", 14 "Dodge", 15 "Burn",
 * 16 "Reflect", 17 "Glow", 18 "Add", 19 "Subtract", 20 "Color",
 * 21 "Hard Color", 22 "Colorize", 23 "HSL Hue", 24 "HSL Sat", 25 "HSL Lum",
 * 26 "HSL Color", 27 "Texturize", 28 "Texturize2", 29 "Texturize3" (a paper
 * texture source, never shown), 30 "Silhoulette"; (31 has no name);
 * the alpha modes 32 "Alpha Normal", 33 "Alpha Filter", 34 "Alpha Black Outline",
 * 35 "Alpha Outline Tint 1", 36 "Alpha Outline Tint 2", 37 "Alpha Invert",
 * 38 "Alpha Shader", 39 "Alpha Shader Color", 40 "Alpha Lum Highlight",
 * 41 "Alpha Shader Texture2", 42 "Alpha Highlight Texture2", 43 "Alpha Smooth",
 * 44 "Alpha Smooth2", 45 "Alpha Smooth Lum", 46 "Alpha Smooth Lum2",
 * 47 "Alpha Smooth Lum3", 48 "Alpha Smooth Lum4", 49 "Alpha Smooth Lum4 Default",
 * 50 "Alpha Smooth Lum4 Soft", 51 "Alpha Smooth Lum4 Clay", 52 "Alpha Smooth Lum4 Skin",
 * 53 "Alpha Smooth Lum4 Muted", 54 "Alpha Smooth Lum4 Rubber",
 * 55 "Alpha Smooth Lum4 Puddle", 56 "Alpha Smooth Lum4 Flat",
 * 57 "Alpha Smooth Lum4 Full Range", 58 "Alpha Smooth Lum4 Plastic 1",
 * 59 "Alpha Smooth Lum4 Plastic 2", 60 "Alpha Smooth Lum4 Aluminum",
 * 61 "Alpha Smooth Lum4 Steel", 62 "Alpha Smooth Lum4 Dark Metal 1",
 * 63 "Alpha Smooth Lum4 Dark Metal 2", 64 "Alpha Smooth Lum4 Dark Metal 3",
 * 65 "Alpha Smooth Lum4 Chrome", 66 "Alpha Smooth Lum4 Gold",
 * 67 "Alpha Smooth Lum4 Brass", 68 "Alpha Smooth Lum4 Soft Light",
 * 69 "Alpha Smooth Lum4 Bright Light", 70 "Alpha Smooth Lum5",
 * 71 "Alpha Overlay Outline", 72 "Alpha Highlight", 73 "Layer Mask" (its
 * grey scales the alpha of the layer below), 74 "Luminance Alpha",
 * 75 "Luminance Alpha Invert". Modes 48..69 need
 * CVL_CalculateAlphaSmoothLum4Values once before use.
 * @{
 */
/** Gives slot layer (0..271) a width x height RGBA64 block (pass the canvas size) and resets it: slot 1 opaque white, every other slot transparent black; a slot of another size is reallocated. Visibility, opacity and mode are not touched (a fresh slot is hidden). Returns 1 on success, 0 on failure or a slot of 272 or more; failure records "CreateLayer Excpt". Needs CVL_CreateImage. */
int32_t CVL_CreateLayer(int32_t layer, int32_t width, int32_t height);
/** Releases the slot's pixels; its options stay. */
void CVL_DeleteLayer(int32_t layer);
/** Exchanges two slots' whole records (pixels and options); the current layer stays the same slot number. */
void CVL_SwapLayers(int32_t layerA, int32_t layerB);
/** Makes layer the current layer (the one painting, loading and undo work on) and snapshots it and the mask into the history's back buffer; a slot without pixels is ignored. Selecting a "Texturize3" layer drops the paper texture; leaving a visible one rebuilds it. */
void CVL_SetLayer(int32_t layer);
/** The current layer's slot index. */
int32_t CVL_GetLayerNum(void);
/** The number of slots 0..271 that have pixels. */
int32_t CVL_GetLayerCount(void);
/** Sets a slot's options: visible and alphaLocked are flags (low byte; alphaLocked keeps the layer's alpha while painting and merging); opacity in percent 0..100 (kept as percent x 2.56); blendMode one of the names listed for this group (must not be NULL; unknown names give "Normal"). Does not need pixels. */
void CVL_SetLayerOptions(int32_t layer, int32_t visible, int32_t alphaLocked, int32_t opacity, const char *blendMode);
/** flag 1: the renderer averages the tracing layer (slot 0) into the view; 0: off. Returns the stored flag (no meaning). */
int32_t CVL_SetTracingMode(int32_t flag);
/** @} */

/**
 * @defgroup paintlayer Paint layer
 * @brief The canvas-sized plane that collects a stroke before it is merged.
 *
 * Workflow: CVL_CreatePaintLayer (or CVL_ClearPaintLayer for the next
 * stroke) before the first dab; dabs then paint into it and CVL_Render shows
 * it merged at the current layer's place; CVL_MergePaintLayer(layer) commits
 * it with its mode and opacity and clears it; CVL_SaveUndoBuffer records the
 * step. Without a paint layer, dabs paint straight into the current layer.
 * @{
 */
/** Creates the paint layer (canvas-sized, cleared) if there is none and sets its options: opacity in percent 0..100 (applied when merged, x 2.56), strokeOpacity in percent 0..100 (the dabs' alpha scale, x 2.559), blendMode a layer blend-mode name. Returns the mode's code (0 also for an unknown name). Pixels already painted are kept. Needs CVL_CreateImage. */
int32_t CVL_CreatePaintLayer(int32_t opacity, int32_t strokeOpacity, const char *blendMode);
/** Clears the paint layer to transparent black and empties its extents. */
void CVL_ClearPaintLayer(void);
/** Older clear: fills the whole paint layer with 65535, then clears the rectangle of its extents to transparent black, then empties the extents. */
void CVL_ClearPaintLayer_old(void);
/** Releases the paint layer; dabs then paint straight into the current layer. */
void CVL_DeletePaintLayer(void);
/** Sets the paint layer's extents (the rectangle CVL_MergePaintLayer merges; right and bottom exclusive) as given. */
void CVL_SetPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom);
/** Exchanges the paint layer's whole record with slot layer's. */
void CVL_SwapPaintLayer(int32_t layer);
/** Blurs the paint layer's alpha (a soft edge around the stroke). */
void CVL_BlurPaintLayerAlpha(void);
/** @} */

/**
 * @defgroup alpha Layer alpha and colour utilities
 * @{
 */
/** Every alpha of layer becomes 65535 - alpha. */
void CVL_InvertAlpha(int32_t layer);
/** Every alpha of layer becomes value (16-bit, 0..65535). */
void CVL_SetLayerAlpha(int32_t layer, int32_t value);
/** For a colour-mode layer (code 31 or less): bakes the opacity into the alpha (alpha x opacity / 256) and sets the opacity to full; alpha modes: nothing. */
void CVL_NormalizeLayerAlpha(int32_t layer);
/** In the current layer, every pixel with alpha below 256 becomes the 8-bit colour r, g, b (stored x 257) with alpha 0. */
void CVL_SetColorAlpha(int32_t r, int32_t g, int32_t b);
/** Turns layer into a blob: alpha from the grey of each pixel (where the old alpha is above 8191); mode 1 keeps a lightened or darkened colour, any other mode makes the colour mid-grey. */
void CVL_CreateBlobFromImage(int32_t layer, int32_t mode);
/** In a packed canvas-sized RGBA32 host buffer, every alpha byte becomes 255 - alpha. */
void CVL_InvertAlpha_RGBA32(uint8_t *buffer);
/** In a packed canvas-sized RGBA32 host buffer, every pixel whose bytes equal r, g, b (0..255) gets alpha 0. */
void CVL_SetAlphaFromRGBAImageColor(uint8_t *buffer, int32_t r, int32_t g, int32_t b);
/** In a packed width x height RGBA32 buffer, every pixel with alpha 0 gets colour r, g, b (bytes). */
void CVL_SetColorAlphaRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
/** In a packed width x height RGBA32 buffer, every pixel gets colour r, g, b (bytes); alpha untouched. */
void CVL_SetColorRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
/** @} */

/**
 * @defgroup queries Layer queries
 * @{
 */
/** Writes the bounding rectangle of layer's pixels with nonzero alpha to the four outputs, all four inclusive; a fully transparent layer gives left = canvasWidth, top = canvasHeight, right = bottom = 0; untouched when the slot has no pixels. */
void CVL_FindDataExtentsLayer(int32_t layer, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
/** As CVL_FindDataExtentsLayer, but when pixel (0, 0) is not transparent it is taken as the background and the extents are those of the pixels that differ from it. */
void CVL_FindDataExtentsLayerEX(int32_t layer, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
/** 1 when layer has no pixels or any alpha is below 65280; 0 when every pixel is opaque. */
int32_t CVL_IsLayerTransparent(int32_t layer);
/** 1 when every pixel of layer equals pixel (0, 0) in all four channels; 0 otherwise or without pixels. */
int32_t CVL_IsSingleColor(int32_t layer);
/** @} */

/**
 * @defgroup mergepixel Per-pixel blend
 * @{
 */
/** Blends one source pixel into four destination channels: dstR..dstA point to 16-bit values (0..65535) held in uint32_t, r, g, b, a the source (16-bit), mode a blend-mode code 0..75 (see the layer table group), opacity 0..256, alphaLock flag keeps the destination alpha. Failure records "CVL_MergePixel Excpt". */
void CVL_MergePixel(uint32_t *dstR, uint32_t *dstG, uint32_t *dstB, uint32_t *dstA, int32_t r, int32_t g, int32_t b, int32_t a, int32_t mode, int32_t opacity, int32_t alphaLock);
/** @} */

/**
 * @defgroup merging Merging layers
 * @brief Flatten layers, merge one layer into another, commit the paint layer.
 *
 * Destinations are packed RGBA64 host buffers (width x 4 16-bit elements a
 * row). The results carry no meaning.
 * @{
 */
/** Merges slot layerA into slot layerB over the whole canvas with A's blend mode and opacity (a visible "Layer Mask" just above A masks it). Failure records "CVL_MergeLayer Excpt". */
int32_t CVL_MergeLayer(int32_t layerA, int32_t layerB);
/** Merges the rectangle (x, y, width, height) of layer with its mode and opacity into dst, whose first pixel receives (x, y); not clipped. */
int32_t CVL_MergeLayerIntoRect(int32_t layer, uint16_t *dst, int32_t x, int32_t y, int32_t width, int32_t height);
/** CVL_MergeLayerIntoRect over the whole canvas. */
int32_t CVL_MergeLayerInto(int32_t layer, uint16_t *dst);
/** Flattens the visible layers (slot 1 copied, then slots 2..271 merged) over the rectangle into dst (width x height RGBA64, cleared first). The paint layer and slot 0 are not included. */
int32_t CVL_MergeRect(uint16_t *dst, int32_t x, int32_t y, int32_t width, int32_t height);
/** CVL_MergeRect over the whole canvas: dst holds canvasWidth x canvasHeight RGBA64 pixels. */
int32_t CVL_Merge(uint16_t *dst);
/** Commits the paint layer into slot layer over the paint layer's extents with its mode, opacity and stroke opacity (alpha kept when the layer or the tool is alpha-locked), then clears the paint layer. Call CVL_SaveUndoBuffer after it to record the stroke. */
int32_t CVL_MergePaintLayer(int32_t layer);
/** Merges a packed canvas-sized RGBA32 image into layer with blend-mode code mode (0..75) and opacity 0..256. Failure records "CVL_MergeRGBA32Layer Excpt". */
int32_t CVL_MergeRGBA32Layer(const uint8_t *src, int32_t layer, int32_t mode, int32_t opacity);
/** @} */

/**
 * @defgroup sampling Colour sampling
 * @brief One pixel as a packed colour, for colour pickers.
 *
 * The RGBA family answers 0xRRGGBBAA and clamps (x, y) into the canvas; the
 * Color family answers 0xAARRGGBB and gives 0x00FFFFFF outside the canvas.
 * Each byte is the high byte of a 16-bit channel. A plane without pixels
 * answers 0. "UnderLayer" and "History" read the back buffer: the current
 * layer as it was at the last undo save.
 * @{
 */
/** 0xRRGGBBAA of buffer (a canvas-sized RGBA64 plane) at (x, y), clamped into the canvas; 0 for NULL. */
int32_t CVL_GetRGBAAt(int32_t x, int32_t y, const uint16_t *buffer);
/** 0xRRGGBBAA of the current layer at (x, y). */
int32_t CVL_GetRGBAAtSurface(int32_t x, int32_t y);
/** 0xRRGGBBAA of the back buffer at (x, y). */
int32_t CVL_GetRGBAAtUnderLayer(int32_t x, int32_t y);
/** 0xRRGGBBAA of slot layer at (x, y). */
int32_t CVL_GetRGBAAtLayer(int32_t x, int32_t y, int32_t layer);
/** 0xRRGGBBAA of the tracing layer (slot 0) at (x, y); 0 without pixels. */
int32_t CVL_GetRGBAAtTrace(int32_t x, int32_t y);
/** 0xAARRGGBB of buffer (a canvas-sized RGBA64 plane) at (x, y); 0x00FFFFFF outside the canvas; 0 for NULL. */
int32_t CVL_GetColorAt(int32_t x, int32_t y, const uint16_t *buffer);
/** 0xAARRGGBB of the flattened visible layers at (x, y) (as CVL_MergeRect); 0x00FFFFFF outside. Failure records "CVL_GetColorAtMerged Excpt" and returns 0. */
int32_t CVL_GetColorAtMerged(int32_t x, int32_t y);
/** 0xAARRGGBB of the current layer at (x, y). */
int32_t CVL_GetColorAtSurface(int32_t x, int32_t y);
/** 0xAARRGGBB of the back buffer at (x, y). */
int32_t CVL_GetColorAtUnderLayer(int32_t x, int32_t y);
/** 0xAARRGGBB of slot layer at (x, y). */
int32_t CVL_GetColorAtLayer(int32_t x, int32_t y, int32_t layer);
/** 0xAARRGGBB of the paint layer at (x, y); 0 without a paint layer. */
int32_t CVL_GetColorAtPaintLayer(int32_t x, int32_t y);
/** 0xAARRGGBB of the tracing layer at (x, y); 0 without pixels. */
int32_t CVL_GetColorAtTrace(int32_t x, int32_t y);
/** 0xAARRGGBB of the back buffer at (x, y) when there is an undo step, else 0. */
int32_t CVL_GetColorAtHistory(int32_t x, int32_t y);
/** @} */

/**
 * @defgroup render View rendering
 * @brief Composite a canvas rectangle into the host's 24-bit view.
 *
 * Workflow: CVL_SetLayer (nothing is drawn without a current layer),
 * CVL_SetViewSize (the most columns and rows one call may write; 0 by default,
 * so nothing is drawn before it), CVL_SetScale for the zoom, then CVL_Render
 * after every change. The view is BGR24: bytes blue, green, red; output pixel
 * (i, j) at byte j x stride + 3 x i. Translucent areas show a grey checkerboard
 * of 32-canvas-pixel squares. Zoom, with n and f the two arguments of
 * CVL_SetScale:
 * - f equal to n: 1:1, output columns min(w, view width).
 * - f greater than n: reduced, one canvas pixel sampled every f pixels; use
 *   n = 1 and f = 4.0 for a quarter-size view, output w / f columns.
 * - f less than n: magnified, each canvas pixel drawn as an n x n block; use
 *   n = 4 and f = 1.0 for 4x, output w x n columns.
 * @{
 */
/** Renders the canvas rectangle (x, y, width, height in canvas pixels; a negative x or y becomes 0, the rectangle is cut at the canvas) into view as BGR24, rows stride bytes apart (stride may be negative for bottom-up buffers), at the zoom of CVL_SetScale and at most CVL_SetViewSize pixels; the paint layer shows merged at the current layer's place. Pixels outside the rendered extent are untouched. Returns nothing the host may use. Needs CVL_SetLayer and CVL_SetViewSize before. */
int32_t CVL_Render(uint8_t *view, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height);
/** The two grey levels (low 16 bits of each argument, 16-bit levels; defaults 0x9FFF and 0xFFFF) of the transparency checkerboard. */
void CVL_SetTransCheckerColor(int32_t color1, int32_t color2);
/** @} */

/**
 * @defgroup alphamodes Alpha blend mode settings
 * @brief Settings that the alpha blend modes (codes 32..75) read.
 * @{
 */
/** Opacity of the alpha modes' layer in percent 0..100. */
void CVL_SetAlphaLayerOpacity(int32_t percent);
/** Strength of the "Alpha Lum Highlight" highlight, a factor (default 1.0; 0 = no highlight): the light parts of the layer are lifted towards white by up to this fraction. */
void CVL_SetAlphaLumHighlightStrength(float value);
/** Alpha factor of the "Alpha Lum Highlight" mode (default 1.0): the layer's alpha is multiplied by it (0.5 = half as opaque). */
void CVL_SetAlphaLumHighlightTransparent(float value);
/** Builds the presets of the "Alpha Smooth Lum4" family (codes 48..69); call once before using those modes, or they paint black. */
void CVL_CalculateAlphaSmoothLum4Values(void);
/** Does nothing (kept for hosts that call it); the four arguments are ignored. */
void CVL_SetAlphaSmoothLum4Values(int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t ignored4);
/** @} */

/**
 * @defgroup tool Tool selection
 * @brief The brush workflow starts here.
 *
 * Workflow of a stroke: CVL_SetSize(diameter), then CVL_SetTool (it builds the
 * tip and grit for the size in force, so a CVL_SetSize without a CVL_SetTool
 * after it leaves a stale tip), then the finer setters (CVL_SetDensity,
 * CVL_SetAlpha, CVL_SetMixMode, locks, rotation); CVL_CreatePaintLayer or
 * CVL_ClearPaintLayer; for every dab the per-dab calls (CVL_SetScaleSize,
 * one-shots, blend-buffer pick-up) and CVL_DrawDabGrit; then
 * CVL_MergePaintLayer and CVL_SaveUndoBuffer. The host decides where dabs
 * fall: from the pointer, the tablet or CVL_CalcSpline3. The setters'
 * results carry no meaning.
 *
 * Mix modes (the brush's own codes for CVL_SetMixMode, not layer blend modes):
 * 32 paint (plain, the default set by CVL_SetTool), 33 multiply, 34 screen,
 * 35 darken, 36 lighten, 37 difference, 38 negation, 39 exclusion, 40 overlay,
 * 41 hard light, 42 soft light, 43 colour dodge, 44 colour burn, 45 reflect,
 * 46 glow, 47 add, 48 subtract, 249 two tones, 250 three tones, 251 four tones,
 * 252 tone gradient, 253 darks to tone, 254 lights to tone, 255 three bands,
 * 256 keep darks, 257 keep lights, 258 keep extremes, 259 deep darks to tone,
 * 260 high lights to tone, 261 four levels, 262 three levels, 295 bit
 * posterize, 340 grey relief, 387 darker by lightness, 388 lighter by
 * lightness, 425 colourize. The tones are the colours of CVL_SetColorBanks.
 * @{
 */
/** Chooses the tool and builds its grit patterns and tip for the current CVL_SetSize. shapeStrength: tip weight factor (1.0 = as built); gritCellSize: grit cell edge in pixels, 0 = no grit; gritCellThreshold, gritPixelThreshold: 0..255, higher lets more cells and pixels take paint; edgeSoftness: 0..255, width of the round tip's soft rim (255 = soft all the way to the centre); colorVary: per-dab colour variation, 0 = off; gritRepeatLength: dabs before another grit pattern is chosen; blendStrength: 0..256, nonzero makes dabs take colour from the selected blend buffer (a mixing brush); primaryColorStrength: 0..256, the dab colour mixed into the carried colour; blendRemix: flag, write the mixed colour back into the blend buffer; invertShape: flag, a ring instead of a disc; gritSource: image file or effect script for the grit, "" = random grit; shapeSource: image file for an image tip (turned to grey, white paints), "" = round tip; shapeParameter: turn of an image tip in degrees; ignored1, ignored2: unused. Resets the mix mode to 32 and clears the one-shots and the mask maker. Needs CVL_CreateImage and CVL_SetSize. */
int32_t CVL_SetTool(float shapeStrength, int32_t gritCellSize, int32_t gritCellThreshold, int32_t gritPixelThreshold, int32_t edgeSoftness, int32_t colorVary, int32_t gritRepeatLength, int32_t blendStrength, int32_t primaryColorStrength, int32_t blendRemix, int32_t ignored1, int32_t invertShape, int32_t ignored2, const char *gritSource, const char *shapeSource, int32_t shapeParameter);
/** @} */

/**
 * @defgroup colour Brush colour
 * @brief CVL_DrawDabGrit sets the colour again from its own arguments.
 * @{
 */
/** Brush colour from 8-bit r, g, b (0..255, stored x 256, opaque). */
int32_t CVL_SetColor(int32_t r, int32_t g, int32_t b);
/** Brush colour from 16-bit r, g, b (0..65535, opaque). */
int32_t CVL_SetColor16(int32_t r, int32_t g, int32_t b);
/** The four tone colours of the tone mix modes (249..262), tone k = (rk, gk, bk), 8-bit each. */
int32_t CVL_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3);
/** @} */

/**
 * @defgroup mixing Blend and mixing settings
 * @brief A mixing brush carries paint in a blend buffer (see the blend buffer groups).
 * @{
 */
/** Blend strength 0..256 (as in CVL_SetTool): nonzero makes dabs take their colour from the selected blend buffer. */
int32_t CVL_SetBlendStrength(int32_t strength);
/** Weight 0..256 of the dab colour mixed into the carried colour; 0 = off. */
int32_t CVL_SetBlendPrimaryColorStrength(int32_t strength);
/** Flag (low byte): dabs write the mixed colour back into the blend buffer. */
int32_t CVL_SetBlendRemix(int32_t remix);
/** Mix mode (a code listed with CVL_SetTool; 32 = plain paint) and amount 0..256, the weight of the mode's result against the brush colour. */
int32_t CVL_SetMixMode(int32_t mode, int32_t amount);
/** One-shot: the next dab ignores the blend buffer. */
int32_t CVL_TempDisableBlend(void);
/** One-shot: the next dab erases (lowers alpha) instead of painting. */
int32_t CVL_SetEraseModeOn(void);
/** Counts one step of the stroke towards the next grit pattern. */
int32_t CVL_DecDrawingLength(void);
/** @} */

/**
 * @defgroup size Brush size, opacity and variation
 * @{
 */
/** Brush diameter in pixels, 1..maxBrushSize (at most 999); call CVL_SetTool after it to build the tip for this size. Not validated. */
int32_t CVL_SetSize(int32_t size);
/** Diameter of the next dabs with the same tip, 1..CVL_SetSize's size (clamped): the way to taper a stroke by pressure. */
int32_t CVL_SetScaleSize(int32_t size);
/** Grit density 1..256: a dab pixel is painted only where the grit pattern value is below it; 256 paints everywhere. */
int32_t CVL_SetDensity(int32_t density);
/** Dab opacity in percent 0..100. */
int32_t CVL_SetAlpha(int32_t percent);
/** Per-dab colour variation (as CVL_SetTool's colorVary): each dab's red, green, blue and alpha move together by a random step of up to amount / 2 8-bit levels up or down; 0 or less = off. */
int32_t CVL_SetColorVary(int32_t amount);
/** Per-pixel colour variation: every painted pixel's red, green and blue move together by up to amount / 2 8-bit levels up or down (amount up to 1000); 0 or less = off. */
int32_t CVL_SetPixColorVary(int32_t amount);
/** Per-pixel lightness variation: every painted pixel is lightened towards white or darkened towards black by up to amount / 256 of the way (amount 1..256); it replaces the per-pixel colour variation on red, green and blue. 0 or less = off. */
int32_t CVL_SetPixLumVary(int32_t amount);
/** @} */

/**
 * @defgroup locks Brush modes and locks
 * @{
 */
/** Flag: dabs painted straight into a layer, and merges of the paint layer, keep the layer's alpha. */
int32_t CVL_SetAlphaLocked(int32_t locked);
/** Flag: dabs change alpha only, not colour. */
int32_t CVL_SetColorLocked(int32_t locked);
/** Flag: dabs change only pixels whose alpha is already above 8191 (an eighth of full), so paint stays on an existing shape; an erasing dab then leaves at least alpha 9216. */
int32_t CVL_SetBlobLocked(int32_t locked);
/** Greater than 0: dabs write this fixed 16-bit alpha (1..65535) instead of the blended one; 0 = off. */
int32_t CVL_SetAlphaLevel(int32_t level);
/** Flag: the blend buffer's alpha shapes each dab (image brushes). */
int32_t CVL_SetImageBrushMode(int32_t mode);
/** Flag: every pixel the dab touches gets full weight (no soft edge). */
int32_t CVL_SetSolidBrushMode(int32_t mode);
/** Softening of the next image tip built by CVL_SetTool or CVL_SetBrushShape, in percent 0..100 (0 = none). */
int32_t CVL_SetShapeBlur(int32_t blur);
/** mode 1: dabs sample the tip turned by degrees; any other mode: no turn. */
int32_t CVL_SetRotateBrushMode(int32_t mode, int32_t degrees);
/** @} */

/**
 * @defgroup view View and canvas settings
 * @brief The zoom and size of the rendered view (see the rendering group).
 * @{
 */
/** The zoom of CVL_Render: scale = n (integer magnification), scaleF = f (canvas pixels per output pixel when reducing); f == n renders 1:1, f > n reduces, f < n magnifies n times. Reset to (1, 1.0) by CVL_CreateImage and CVL_NewSize. */
int32_t CVL_SetScale(int32_t scale, float scaleF);
/** Stores a view offset; nothing reads it (CVL_Render takes its rectangle per call). */
int32_t CVL_SetOffset(int32_t x, int32_t y);
/** The largest number of output columns and rows one CVL_Render may write: the view buffer's size in pixels. Must be set before rendering (0 draws nothing). */
int32_t CVL_SetViewSize(int32_t width, int32_t height);
/** Stores an area of interest; nothing reads it. */
int32_t CVL_SetAOI(int32_t left, int32_t top, int32_t right, int32_t bottom);
/** Blurs the current layer (the argument is ignored). */
int32_t CVL_SetGrid(int32_t ignored);
/** Does nothing. */
int32_t CVL_SetGridSpacing(int32_t ignored);
/** @} */

/**
 * @defgroup tips Brush tips and paper texture
 * @brief The tip is built by CVL_SetTool; the paper texture thins dabs where it is dark.
 *
 * Paper texture workflow: put a grain image into a layer, give it the mode
 * "Texturize3" (it is never shown) and make it visible; it becomes the paper
 * when another layer is selected, or at once with CVL_CreateTexture(slot).
 * Every later dab (and CVL_ClearMaskedAlpha) is thinned where the paper is
 * dark. CVL_DeleteTexture ends it.
 * @{
 */
/** Builds the tip for the current size: source "" (or one character) gives the round tip of CVL_SetTool's settings, otherwise an image file whose grey becomes the tip (white paints, black leaves the paper); shapeParameter: turn of an image tip in degrees. Call after CVL_SetTool only to change the tip alone. */
void CVL_SetBrushShape(const char *source, int32_t shapeParameter);
/** The older tip builder, same arguments as CVL_SetBrushShape. */
void CVL_SetBrushShape_ORIGINAL(const char *source, int32_t shapeParameter);
/** Releases the cached tip image; the tip already built stays. Failure records "CVL_UnloadBrushShape Excpt". */
void CVL_UnloadBrushShape(void);
/** Builds the paper texture from layer's brightness; returns canvasWidth, or 0 when the map cannot be reserved. */
int32_t CVL_CreateTexture(int32_t layer);
/** Releases the paper texture; dabs are no longer textured. */
void CVL_DeleteTexture(void);
/** @} */

/**
 * @defgroup dabs Dab drawing
 * @brief The one painting primitive.
 * @{
 */
/** Paints one dab centred at (x, y) with colour r, g, b given as 16-bit values of which only the high byte counts (pass 8-bit value shifted left by 8). Paints into the paint layer when there is one, else into the current layer, weighted by tip, grit, texture and mask and combined by the mix mode; with a blend strength the colour comes from the selected blend buffer. While the mask maker is on it paints the mask instead. Needs CVL_SetLayer and a tool (CVL_SetSize, CVL_SetTool). */
void CVL_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
/** Paints one dab centred at (x, y) into the selection mask with the brush colour (dark selects). */
void CVL_DrawDabGritMask(int32_t x, int32_t y);
/** @} */

/**
 * @defgroup blendbuffers Blend buffers
 * @brief The paint a mixing or image brush carries: brush-sized RGBA64 buffers.
 *
 * Workflow of a mixing brush: CVL_SetTool with a blendStrength above 0;
 * CVL_SelectBlendBuffer(0); at the stroke's start load the buffer from the
 * canvas (CVL_CopyBlendBufferSurface) or with an image brush; per dab drag
 * canvas colour in (CVL_MixBlendBufferSurface) and call CVL_DrawDabGrit.
 * One buffer exists after CVL_CreateImage.
 * @{
 */
/** Makes count buffers (0..20, clamped), each maxBrushSize square and cleared, when count differs from the present number; selects buffer 0. Failure records "SetBlendBufferCount Excpt". */
void CVL_SetBlendBufferCount(int32_t count);
/** Selects buffer index (clamped to the buffers there are); the result is an address without meaning. */
void *CVL_SelectBlendBuffer(int32_t index);
/** Clears the selected buffer to transparent black. */
void CVL_ClearBlendBuffer(void);
/** Fills the selected buffer (its mask-maker form) with the 16-bit value high x 256 + low; the first two arguments are ignored. */
void CVL_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t high, int32_t low);
/** Filters the brush-sized top-left square of the selected buffer in place. kind: 289 grey (red, green, blue become their mean), 290 invert red, green and blue, 291 channels below level percent become 0, 292 channels above level percent become full, 519 alpha becomes the grey; any other kind does nothing. level: percent 0..100 (used by 291 and 292). */
void CVL_FilterBlendBuffer(int32_t kind, int32_t level);
/** @} */

/**
 * @defgroup blendload Blend buffer loading, mixing and tinting
 * @brief Pick up canvas colour (copy), drag it in (mix), tint the carried paint.
 *
 * Each call does nothing while the blend strength is 0. x, y is the dab centre
 * on the canvas; strengths are 0..256. The results carry no meaning.
 * @{
 */
/** Loads the selected buffer from the brush-sized square around (x, y) of src (a canvas-sized RGBA64 plane), weighted by strength; flag (low byte) passed to the loader. */
int32_t CVL_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t *src, int32_t strength, int32_t flag);
/** Loads the selected buffer from the current layer around (x, y). */
int32_t CVL_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t strength, int32_t flag);
/** Loads the selected buffer from slot layer around (x, y). */
int32_t CVL_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength);
/** Loads the selected buffer from the back buffer (the current layer at the last undo save). */
int32_t CVL_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength);
/** The same as CVL_CopyBlendBufferUnderLayer. */
int32_t CVL_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t strength);
/** Loads the selected buffer from the tracing layer (slot 0); nothing without pixels. */
int32_t CVL_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t strength);
/** Loads the selected buffer from the selection mask around (x, y). */
int32_t CVL_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t strength);
/** Drags colour of src (a canvas-sized RGBA64 plane) around (x, y) into the selected buffer with strength 0..256. */
int32_t CVL_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t *src, int32_t strength);
/** Drags colour into the buffer from the paint layer when there is one, else from the current layer. */
int32_t CVL_MixBlendBufferSurface(int32_t x, int32_t y, int32_t strength);
/** Drags colour in from slot layer. */
int32_t CVL_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength);
/** Drags colour in from the back buffer. */
int32_t CVL_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength);
/** The same as CVL_MixBlendBufferUnderLayer. */
int32_t CVL_MixBlendBufferHistory(int32_t x, int32_t y, int32_t strength);
/** Drags colour in from the tracing layer; nothing without pixels. */
int32_t CVL_MixBlendBufferTrace(int32_t x, int32_t y, int32_t strength);
/** Tints the selected buffer towards the 8-bit colour r, g, b with strength 0..256; ignored: unused. */
int32_t CVL_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t ignored, int32_t strength);
/** @} */

/**
 * @defgroup imagebrush Image brushes
 * @brief Stamp a picture: it goes into the blend buffer, dabs paint from there.
 *
 * Workflow (a coloured image brush): CVL_SetSize and CVL_SetTool with a
 * blendStrength of 256; CVL_SetImageBrushMode(1) so the picture's alpha
 * shapes the dab; CVL_SelectBlendBuffer(0); load the picture
 * (CVL_LoadImageBrushFromRGBA32 or CVL_LoadImageBrush, at most maxBrushSize
 * square; CVL_ColorImageBrush recolours it); per dab CVL_CopyFromImageBrush(0)
 * (or CVL_RotateImageBrush + CVL_CopyFromImageBrushRotate(0) to turn it), then
 * CVL_DrawDabGrit. Failures record the export's name without "CVL_" followed
 * by " Excpt".
 * @{
 */
/** Loads the picture from an image file no larger than maxBrushSize in either direction; returns no meaning. */
int32_t CVL_LoadImageBrush(const char *path);
/** Loads the picture from packed RGBA32 pixels (width x height, each at most maxBrushSize). */
int32_t CVL_LoadImageBrushFromRGBA32(const uint8_t *pixels, int32_t width, int32_t height);
/** Loads a strip of square frames (height at most maxBrushSize, frames side by side) from an image file. */
int32_t CVL_LoadImageBrushArray(const char *path);
/** Makes frame trunc(frame count x position) of the strip the picture; position 0.0 up to below 1.0. */
int32_t CVL_CopyFromImageBrushArray(float position);
/** The picture becomes a brush-sized square of the opaque 8-bit colour r, g, b. */
int32_t CVL_FillImageBrush(int32_t r, int32_t g, int32_t b);
/** Recolours the picture to the 8-bit colour r, g, b keeping its alpha (a white square first if there is none). */
int32_t CVL_ColorImageBrush(int32_t r, int32_t g, int32_t b);
/** The picture becomes the brush-sized top-left square of the selected blend buffer. */
int32_t CVL_CopyToImageBrush(void);
/** Resamples the picture to the brush size. */
int32_t CVL_SizeImageBrush(void);
/** Sizes the picture and blends it into the selected blend buffer: opacity in percent, 0 replaces the buffer with the picture, 100 keeps the buffer. */
int32_t CVL_CopyFromImageBrush(int32_t opacity);
/** Turns the sized picture by angle degrees (from the unturned picture each time). */
int32_t CVL_RotateImageBrush(int32_t angle);
/** Blends the turned picture into the selected blend buffer; opacity as for CVL_CopyFromImageBrush. */
int32_t CVL_CopyFromImageBrushRotate(int32_t opacity);
/** Writes the picture as an 8-bit RGBA PNG file. */
int32_t CVL_SaveImageBrush(const char *path);
/** @} */

/**
 * @defgroup tablet Tablet input
 * @brief Pen packets, positions and pressure.
 *
 * The tablet is the first kernel event device with a pen and a pressure axis
 * (readable by the user); without one CVL_InitTablet answers 0 and the reads
 * answer 0, except CVL_ReadTabletPressure, which ramps up from 10 by 25 a call
 * so a mouse stroke still presses in.
 *
 * Workflow: CVL_InitTablet for the window; CVL_SetTabletOrigin after it and
 * whenever the window moves; CVL_ResetTabletPressure at a stroke's start;
 * CVL_ReadTabletPackets, then the per-packet reads; CVL_CloseTablet.
 * @{
 */
/** Opens a tablet context for window; nonzero when open, 0 otherwise. */
int32_t CVL_InitTablet(void *window);
/** Takes the window's client origin as the origin of packet positions. */
void CVL_SetTabletOrigin(void);
/** Closes the tablet context. */
void CVL_CloseTablet(void);
/** Empties the packet queue and restarts the pressure ramp. */
void CVL_ResetTabletPressure(void);
/** Reads the queued packets; returns their number, 0..256. A tablet unplugged meanwhile records "ReadTabletPackets Excpt". */
int32_t CVL_ReadTabletPackets(void);
/** Pressure of packet index, 1..100; without a packet at index it ramps from the last value (10 after CVL_ResetTabletPressure) by 25 up to 100. */
int32_t CVL_ReadTabletPressure(int32_t index);
/** The packet's raw pressure scaled to 0..100; 0 without a context. */
int32_t CVL_ReadRawTabletPressure(int32_t index);
/** 1 when the packet comes from the pen's eraser end, else 0. */
int32_t CVL_IsPacketInvert(int32_t index);
/** The packet's status field; 0 for an invalid index. */
int32_t CVL_PacketStatus(int32_t index);
/** Packet x relative to the origin; 0 for an invalid index. */
int32_t CVL_ReadTabletX(int32_t index);
/** Packet y relative to the origin; 0 for an invalid index. */
int32_t CVL_ReadTabletY(int32_t index);
/** @} */

/**
 * @defgroup splines Splines
 * @brief A smooth stroke through three points, for the host to walk.
 *
 * Workflow: CVL_CalcSpline3 with three control points (signed canvas
 * coordinates; points off the canvas are fine), then read
 * CVL_GetSplinePointCount points with CVL_GetSplinePointX/Y and put dabs along
 * them at the spacing wanted. The curve passes through all three points.
 * @{
 */
/** Computes the curve through (x0, y0), (x1, y1), (x2, y2) (signed pixels); ignored: unused. Returns nothing the host may use. */
int32_t CVL_CalcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ignored);
/** The number of points of the last curve (0 before the first). */
int32_t CVL_GetSplinePointCount(void);
/** x of point index, truncated toward zero; an index at or past the count (or negative) gives the last point. */
int32_t CVL_GetSplinePointX(int32_t index);
/** y of point index, as CVL_GetSplinePointX. */
int32_t CVL_GetSplinePointY(int32_t index);
/** @} */

/**
 * @defgroup mask Selection mask: flags, whole-mask operations and raw exchange
 * @brief The 16-bit mask: 65535 = selected (paint reaches), 0 = protected.
 *
 * The mask starts all selected and enabled. Grey images exchanged with it are
 * RGB24, canvas-sized: dark selects, white protects (black = fully selected).
 * Results carry no meaning unless a comment names one.
 *
 * Mask combine modes (CVL_CombineMask, CVL_IPLMaskEllipse,
 * CVL_IPLMaskRectangle): "Add" (the image's light areas are added to the
 * protected area), "Subtract", "Replace"; any other name acts as "Add".
 * @{
 */
/** flag 1: painting, loading and filters honour the mask; 0: they ignore it. */
int32_t CVL_EnableMask(int32_t flag);
/** flag 1: the renderer shows the protected area under the two-colour overlay of CVL_SetMaskOptions. */
int32_t CVL_DisplayMask(int32_t flag);
/** Until the next CVL_SetTool, dabs paint into the mask instead of the canvas. */
int32_t CVL_SetMaskMakerOn(void);
/** The overlay's two colours (8-bit r, g, b each) and full (0 = the overlay shows the mask at half strength). */
int32_t CVL_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t full);
/** Every mask value m becomes 65535 - m. */
int32_t CVL_InvertMask(void);
/** Fills the mask: with c0..c2 16-bit colour components whose average is at most 255 (for example 0, 0, 0) everything is selected; otherwise the value 0xFF00 - average. */
int32_t CVL_ClearMask(int32_t c0, int32_t c1, int32_t c2);
/** Writes the mask as a canvas-sized RGB24 grey image (black = selected), rows stride bytes apart. */
int32_t CVL_SaveMask(uint8_t *dst, int32_t stride);
/** Reads the mask from a width x height RGB24 grey image (rows stride bytes apart): black (0) selects fully, white (255) protects, grey g gives 0xFF00 - 256 x g. */
int32_t CVL_LoadMask(const uint8_t *src, int32_t stride, int32_t width, int32_t height);
/** Combines a canvas-sized RGB24 grey image into the mask by mode ("Add", "Subtract", "Replace"); flag 1 makes only the black pixels act, with value level (0..255). */
int32_t CVL_CombineMask(const uint8_t *src, int32_t stride, int32_t flag, int32_t level, const char *mode);
/** Copies the canvas-sized 16-bit mask out (canvasWidth x canvasHeight values). */
void CVL_GetMaskData16(uint16_t *dst);
/** Copies a canvas-sized 16-bit mask in. */
void CVL_SetMaskData16(const uint16_t *src);
/** 65535 minus the mask value at (x, y) (0 = fully selected); 0 when the mask is disabled, outside the canvas or without a current layer. */
int32_t CVL_GetMask64(int32_t x, int32_t y);
/** @} */

/**
 * @defgroup maskimage Selection mask and the current layer
 * @{
 */
/** The current layer becomes an opaque grey picture of the mask (selected = black). */
int32_t CVL_CreateImageFromMask(void);
/** The current layer's alpha from the mask: kind 0 sets alpha = mask, 1 adds it, 2 subtracts it; other kinds do nothing. */
int32_t CVL_CreateAlphaFromMask(int32_t kind);
/** The mask from the current layer's grey (dark = selected). */
int32_t CVL_CreateMaskFromImage(void);
/** The mask from the current layer's weighted lightness (3R + 4G + B) / 8 (dark = selected). */
int32_t CVL_CreateMaskFromImageLuma(void);
/** The mask becomes the current layer's alpha (opaque = selected). */
int32_t CVL_CreateMaskFromAlpha(void);
/** @} */

/**
 * @defgroup maskhost Selection mask from host images
 * @brief Matching pixels of a canvas-sized host image write a value into the mask; others keep theirs.
 *
 * strength is 0..255: a match writes (255 - strength) x 256, so 0 selects
 * (0xFF00) and 255 protects. Percent tolerances are 0..100.
 * @{
 */
/** Where any of the four bytes of imageA and imageB (packed canvas-sized RGBA32) differ, the mask becomes value (16-bit). */
int32_t CVL_CreateMaskFromDiff_RGBA32(const uint8_t *imageA, const uint8_t *imageB, int32_t value);
/** Where an RGBA32 pixel equals r, g, b (bytes), writes the match value of strength. */
int32_t CVL_CreateMaskFromRGBAImageColor(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t strength);
/** As CVL_CreateMaskFromRGBAImageColor for a packed RGB24 image. */
int32_t CVL_CreateMaskFromRGB24ImageColor(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t strength);
/** Where a byte of map (one byte per canvas pixel) is 1, writes the match value of strength. */
int32_t CVL_CreateMaskFromFloodMask(const uint8_t *map, int32_t strength);
/** Where each of R, G, B lies within tolerance (percent) of r, g, b, writes the match value. */
int32_t CVL_CreateMaskFromRGBAImageColorRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
/** Where the alpha byte lies within tolerance (percent) of alpha, writes the match value. */
int32_t CVL_CreateMaskFromRGBAImageAlphaRange(const uint8_t *image, int32_t alpha, int32_t tolerance, int32_t strength);
/** Where the grey (R + G + B) / 3 lies within tolerance (percent) of the grey of r, g, b, writes the match value. */
int32_t CVL_CreateMaskFromRGBAImageLuminanceRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
/** Where the hue lies within tolerance (percent of 180 degrees) of the hue of r, g, b, writes the match value. */
int32_t CVL_CreateMaskFromRGBAImageHueRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
/** Where hue, saturation and lightness lie within the tolerances (fractions: hue of 180 degrees, saturation and lightness 0..1) of those of r, g, b, writes the match value. */
int32_t CVL_CreateMaskFromRGBAImageHSLRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, double hueTolerance, double satTolerance, double lumTolerance, int32_t strength);
/** @} */

/**
 * @defgroup maskapply Applying the mask to host images
 * @{
 */
/** Scales the alpha of the canvas rectangle x0..x1, y0..y1 (both inclusive), held in buffer from its first byte (rows stride bytes apart), by the mask; works whether or not the mask is enabled. */
int32_t CVL_ApplyMaskToAlphaRect_RGBA32(uint8_t *buffer, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/** Scales the alpha of a packed canvas-sized RGBA32 buffer by the mask. */
int32_t CVL_ApplyMaskToAlpha_RGBA32(uint8_t *buffer);
/** Scales the alpha of a packed width x height RGBA32 buffer placed at canvas (x, y) by the paper texture and the enabled mask. */
int32_t CVL_AdjustRGBA32RectByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height);
/** As CVL_AdjustRGBA32RectByMaskAndTexture with the buffer at (0, 0). */
int32_t CVL_AdjustRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height);
/** In a packed canvas-sized RGBA32 image, every pixel whose alpha lies within tolerance (percent) of alpha becomes the bytes r, g, b, a. */
int32_t CVL_ReplaceFromRGBAImageAlphaRange(uint8_t *image, int32_t alpha, int32_t tolerance, int32_t r, int32_t g, int32_t b, int32_t a);
/** If (x, y) lies in the canvas, writes the high bytes of the 16-bit c0, c1, c2 at byte y x stride + 3x of an RGB24 buffer. */
int32_t CVL_SetPixelRGB24(uint8_t *buffer, int32_t stride, int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2);
/** @} */

/**
 * @defgroup premultiply Alpha pre- and post-filter adjustments
 * @brief Premultiply before a host filter, undo it after. Buffers are packed, sizes in pixels.
 * @{
 */
/** Premultiplies an RGBA32 buffer: colour of partly transparent pixels scaled by alpha / 255. */
int32_t CVL_AdjustRGBA32PreFilter(uint8_t *buffer, int32_t width, int32_t height);
/** Undoes CVL_AdjustRGBA32PreFilter (alpha 254 becomes 255). */
int32_t CVL_AdjustRGBA32PostFilter(uint8_t *buffer, int32_t width, int32_t height);
/** With flag nonzero, unpremultiplies a packed canvas-sized RGBA32 buffer; 0 does nothing. */
int32_t CVL_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t *buffer);
/** Premultiplies an RGBA64 buffer (alpha / 65535). */
int32_t CVL_AdjustRGBA64PreFilter(uint16_t *buffer, int32_t width, int32_t height);
/** Undoes CVL_AdjustRGBA64PreFilter. */
int32_t CVL_AdjustRGBA64PostFilter(uint16_t *buffer, int32_t width, int32_t height);
/** @} */

/**
 * @defgroup history Undo, redo and memory budget
 * @brief Steps are rectangles of the current layer (and the mask) within a memory budget.
 *
 * Workflow: CVL_SetUndoLevels and CVL_SetUndoMB once; CVL_SetLayer snapshots
 * the layer into the back buffer; after each stroke or change call
 * CVL_SaveUndoBuffer(1, 1): it stores the changed rectangle as it was before,
 * taken from the back buffer (the rectangle the dabs touched; the whole canvas
 * when none was recorded, or after CVL_InvalidateDirtyUndoCanvas, which a host
 * calls after whole-layer changes of its own). CVL_Undo and CVL_Redo then step
 * back and forth, switching the current layer where the step belongs to
 * another one; a new save drops the redo steps. When memory runs short the
 * oldest steps are given back.
 * @{
 */
/** Empties the history and keeps at most levels steps (capped at 500; 0 or less keeps none). Returns the stored value. */
int32_t CVL_SetUndoLevels(int32_t levels);
/** The history's budget in megabytes; 0 = automatic (85 % of the available memory). Returns no meaning. */
int32_t CVL_SetUndoMB(int32_t mb);
/** Recomputes and returns the budget in megabytes. */
int32_t CVL_GetTotalUndoMemory(void);
/** Megabytes the history holds now, the back buffer included. */
int32_t CVL_GetCurrentUndoMemory(void);
/** Until CVL_ResumeUndo, saves, undo and redo do nothing. */
void CVL_PauseUndo(void);
/** Ends CVL_PauseUndo. */
void CVL_ResumeUndo(void);
/** Marks the whole canvas as changed, so the next CVL_SaveUndoBuffer stores all of it; returns 1. */
int32_t CVL_InvalidateDirtyUndoCanvas(void);
/** Copies slot layer and the mask into the back buffer (what the next save compares against); CVL_SetLayer does it. */
void CVL_SaveUndoBackBuffer(int32_t layer);
/** Records one undo step of the current layer (savePixels flag) and the mask (saveMask flag) over the changed rectangle, then refreshes the back buffer. Drops the redo steps. Nothing is recorded while paused or when the budget cannot hold it. */
void CVL_SaveUndoBuffer(int32_t savePixels, int32_t saveMask);
/** Steps back once (nothing when there is no step). */
void CVL_Undo(void);
/** Steps forward once after an undo. */
void CVL_Redo(void);
/** 1 when a step can be undone, else 0. */
int32_t CVL_CanUndo(void);
/** 1 when an undone step can be redone, else 0. */
int32_t CVL_CanRedo(void);
/** The number of steps held, undone ones included. */
int32_t CVL_GetUndoCount(void);
/** The number of undone steps that can be redone. */
int32_t CVL_GetRedoCount(void);
/** Releases redo steps, then the oldest steps, until at least kilobytes were given back. */
void CVL_ReduceUndo(int32_t kilobytes);
/** Empties the history and refreshes the back buffer from the current layer; levels and budget stay. */
void CVL_ClearUndo(void);
/** @} */

/**
 * @defgroup fade Fade
 * @{
 */
/** Prepares fading of the last undone step; returns no meaning (0 when there is no undone step). */
int32_t CVL_StartFade(void);
/** Does nothing. */
void CVL_UpdateFade(int32_t amount);
/** Does nothing. */
void CVL_EndFade(void);
/** @} */

/**
 * @defgroup toolkit Imaging toolkit start and stop
 * @{
 */
/** Starts the image-processing and file libraries; call once before CVL_CreateImage. */
void CVL_IPLInit(void);
/** Stops them; call last, after CVL_DeleteImage. */
void CVL_IPLExit(void);
/** @} */

/**
 * @defgroup workbuffers Image-processing working buffers
 * @brief Canvas-sized 8-bit copies that effects and tools read and write.
 *
 * Workflow of an effect: CVL_IPLAllocSrcBuffer32 (filled with the current
 * layer) and CVL_IPLAllocDstBuffer32, CVL_IPLImageProcess, then the Free calls.
 * Buffers are packed RGBA32 (or RGB24), canvasWidth x canvasHeight. Results
 * carry no meaning.
 * @{
 */
/** Makes the effect source buffer (RGBA32) and fills it with the current layer. */
int32_t CVL_IPLAllocSrcBuffer32(void);
/** Makes the effect destination buffer (RGBA32), unfilled. */
int32_t CVL_IPLAllocDstBuffer32(void);
/** Makes the RGB24 source buffer, filled with the current layer. */
int32_t CVL_IPLAllocSrcBuffer24(void);
/** Makes the RGB24 destination buffer. */
int32_t CVL_IPLAllocDstBuffer24(void);
/** Makes the drawing tools' source buffer, filled with the current layer. */
int32_t CVL_ToolAllocSrcBuffer32(void);
/** Makes the drawing tools' destination buffer. */
int32_t CVL_ToolAllocDstBuffer32(void);
/** Makes work buffer index (0..3), which keeps a layer copy between effects. */
int32_t CVL_IPLAllocWrkBuffer(int32_t index);
/** Releases the effect source buffer. */
int32_t CVL_IPLFreeSrcBuffer32(void);
/** Releases the effect destination buffer. */
int32_t CVL_IPLFreeDstBuffer32(void);
/** Releases the RGB24 source buffer. */
int32_t CVL_IPLFreeSrcBuffer24(void);
/** Releases the RGB24 destination buffer. */
int32_t CVL_IPLFreeDstBuffer24(void);
/** Releases the tools' source buffer. */
int32_t CVL_ToolFreeSrcBuffer32(void);
/** Releases the tools' destination buffer. */
int32_t CVL_ToolFreeDstBuffer32(void);
/** Releases work buffer index (0..3). */
int32_t CVL_IPLFreeWrkBuffer32(int32_t index);
/** Releases the four work buffers. */
int32_t CVL_IPLFreeAllWrkBuffer32(void);
/** Copies a packed canvas-sized RGBA32 host image into the effect source buffer (when it exists). */
int32_t CVL_IPLSetSrcBuffer32(const uint8_t *pixels);
/** Copies a packed canvas-sized RGBA32 host image into the effect destination buffer. */
int32_t CVL_IPLSetDstBuffer32(const uint8_t *pixels);
/** Refills the effect source buffer from the current layer. */
int32_t CVL_IPLUpdateSrcBuffer32(void);
/** Scales the source buffer's alpha by the mask when the mask is enabled. */
int32_t CVL_ApplyMaskToAlpha_IPLSrcRGBA(void);
/** @} */

/**
 * @defgroup geometry Canvas geometry
 * @brief Resample, crop, turn and mirror every layer (slots 1 and up).
 *
 * These re-create the layers at the new size but do not change the canvas
 * size: follow a size change with CVL_NewSize and the same new size.
 * Resampling filter names: "Area Average", "Nearest Neighbor", "Bilinear",
 * "Bicubic", "Box", "Triangle", "Hamming", "Gaussian", "Bell", "B-Spline",
 * "Cubic 1", "Cubic 2", "Lanczos3" (also any unknown name), "Sinc", "Hermite",
 * "Hanning", "Catrom", "Adaptive", "Mitchell". Anchors of CVL_IPLResizePage:
 * "TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR" (top, middle, bottom;
 * left, centre, right; any other text is "TL").
 * @{
 */
/** Resamples every layer to newWidth x newHeight pixels with the named filter. Failure records "IPLResize Excpt". */
void CVL_IPLResize(int32_t newWidth, int32_t newHeight, const char *filterName);
/** Changes every layer's width by content-aware seam carving; ignored: unused. */
void CVL_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t ignored);
/** Changes the page to newWidth x newHeight without resampling; the old pixels are placed by anchor and new area is filled with the 8-bit colour red, green, blue. */
void CVL_IPLResizePage(int32_t newWidth, int32_t newHeight, const char *anchor, int32_t red, int32_t green, int32_t blue);
/** Keeps the rectangle left, top (inclusive) to right, bottom (exclusive) of every layer; returns 1. */
int32_t CVL_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);
/** Quarter turn counter-clockwise; width and height swap; returns 1. */
int32_t CVL_IPLRotateLeft(void);
/** Quarter turn clockwise; returns 1. */
int32_t CVL_IPLRotateRight(void);
/** Mirrors every layer left-right; returns 1. */
int32_t CVL_IPLFlipHorizontal(void);
/** Mirrors every layer top-bottom; returns 1. */
int32_t CVL_IPLFlipVertical(void);
/** @} */

/**
 * @defgroup drawingtools Drawing tools and fonts
 * @brief Fill, shapes, gradients, text and selection tools on the current layer or the mask.
 *
 * Colours are 8-bit; opacities and strengths in percent; tolerances 0..50000
 * (500 per percent). Flood-fill modes:
 * "Paint Non-connected", "Erase Non-connected", "Paint Connected",
 * "Erase Connected", "Paint Alpha Connected", "Paint Alpha Non-Connected"
 * (capital C in the last one only). Magic-wand modes: "Non-connected",
 * "Color Range", "Luminance Range", "Hue Range", "HSL Range", "Connected",
 * "Alpha Connected", "Alpha Non-connected" (small c). Gradient types:
 * "Linear"; any other name (for example "Radial") draws a radial gradient.
 * Mask combine modes: "Add", "Subtract", "Replace". Names are compared
 * exactly. The connected fills and the wand reach the 4-connected region
 * of pixels whose colour lies within the tolerance of the clicked one.
 * The tools that paint the layer mark the canvas changed for the next
 * CVL_SaveUndoBuffer.
 * There is no font dialog on screen: the two font exports take the answer
 * the platform's dialog model gives at once (the system's default sans at
 * 16 pixels unless a choice has been set) and never block.
 * @{
 */
/** Colours the pixels of image (packed canvas-sized RGBA32) whose map byte is 1 with r, g, b, a; marks the canvas changed and returns 1. */
int32_t CVL_ColorRGBA32FromFloodMask(uint8_t *image, const uint8_t *map, int32_t r, int32_t g, int32_t b, int32_t a);
/** Flood fill of the current layer from (x, y) with the 8-bit colour r, g, b by a flood-fill mode; the erase modes paint instead on slot 1 and slots above 253. Nothing, and the history untouched, when (x, y) is outside the canvas. Failure records "IPLFloodFill Excpt". */
void CVL_IPLFloodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance, const char *mode);
/** Fills the dragged rectangle (x from x1 to x2 - 2 dragged right, from x2 + 1 to x1 - 1 dragged left; y from the smaller to the larger, the larger excluded) of the current layer with r, g, b at opacity percent, through the selection; returns 1 (0 without memory). Failure records "IPLRectangle Excpt". */
int32_t CVL_IPLRectangle(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacity);
/** Fills the anti-aliased ellipse of the dragged box (radii at least 2) in r, g, b at opacity percent, through the selection; returns 1 (0 without memory). Failure records "IPLEllipse Excpt". */
int32_t CVL_IPLEllipse(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacity);
/** The font dialog for CVL_IPLText: 1 when a font was chosen, 0 when cancelled (no message). A face that is not installed records "Font Err: CFERR_NOFONTS" (other failures their "Font Err: ..." message), clears the font and asks once more. */
int32_t CVL_ChooseFont(void);
/** Draws text (UTF-8; "\n" breaks lines) with its top-left corner at (x, y) in r, g, b with the chosen font, clipped to the canvas; a set smooth flag (low byte) draws anti-aliased glyphs. Needs the effect source buffer (CVL_IPLAllocSrcBuffer32): without it only marks the canvas changed. ignored1..4 unused; returns 1. */
int32_t CVL_IPLText(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t ignored4, const char *text, int32_t smooth);
/** The font dialog for text brushes; as CVL_ChooseFont. */
int32_t CVL_ChooseTextBrushFont(void);
/** Writes one 8-bit RGBA PNG clip per character of text (folder/clip0.png, folder/clip1.png, ...), each as wide as the character and as high as a line, each written whole or not at all; nothing for an empty text. A clip that cannot be written records "BuildTextBrushClips Excpt" and ends the run. */
void CVL_BuildTextBrushClips(int32_t r, int32_t g, int32_t b, const char *text, const char *folder);
/** Gradient from (x1, y1) to (x2, y2) through count 8-bit colours at 0, 100 / (count - 1), ... (count above 4 counts as 4: stops 0, 33, 66, 99); count 0 fades colour 1 in from transparent, count 1 out to transparent. "Linear" runs along the line, any other type is radial around (x1, y1); through the selection; returns 1 (0 without memory). Failure records "IPLGradient Excpt". */
int32_t CVL_IPLGradient(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3, int32_t r4, int32_t g4, int32_t b4, int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char *type);
/** Combines an anti-aliased grey ellipse in the box (x1, y1)-(x2, y2) (radii at least 2) into the mask at strength percent (held to 0..100), by a mask combine mode; invert 1 makes the outside act. Failure records "IPLMaskEllipse Excpt". */
void CVL_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert, const char *mode);
/** Combines a grey rectangle (right and bottom exclusive) into the mask as CVL_IPLMaskEllipse does; returns 1 (0 without memory). Failure records "IPLMaskRectangle Excpt". */
int32_t CVL_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert, const char *mode);
/** Magic wand at (x, y): where the current layer matches the clicked pixel by a magic-wand mode within tolerance, the mask takes the match value of strength (percent x 2.559, held to 0..100 %: 0 % writes 0xFF00, 100 % writes 0). Nothing outside the canvas. Failure records "IPLMaskWand Excpt". */
void CVL_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strength, const char *mode);
/** Moves the effect source buffer by (dx, dy) into the effect destination and merges that into the current layer: mode 0 leaves the uncovered area transparent, mode 2 wraps around, any other mode fills it with r, g, b, a; a set applyMask (low byte) applies the selection first. Nothing unless both effect buffers exist. Failure records "IPLPan Excpt". */
void CVL_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a, int32_t applyMask);
/** @} */

/**
 * @defgroup effects Named effects
 * @brief CVL_IPLImageProcess and its effect names.
 *
 * Workflow: CVL_SetLayer, CVL_IPLAllocSrcBuffer32 (it copies the current layer
 * in) and CVL_IPLAllocDstBuffer32, one or more CVL_IPLImageProcess calls, the
 * two Free calls, then CVL_SaveUndoBuffer (every call marks the whole canvas
 * changed). The result replaces the current layer where the selection mask
 * lets it through.
 *
 * The effect name is compared exactly (case-sensitive). Sliders are in tenths
 * of a percent (1000 = 100 %; the engine's own filters read 0..1000 as 0.0 to
 * 1.0), styles small integers, flags booleans (low byte), red, green, blue
 * 8-bit. An unknown name changes nothing and records nothing. A name that is
 * not built yet changes nothing and records "Effect not built: NAME"; the call
 * still returns 1. build/cvl info --missing and build/cvl effect --list tell
 * at run time which names are built.
 *
 * Settings of the engine's own filters, with sN slider N read as 0.0 to 1.0
 * (0..1000) and fN flag N:
 * - "Box Blur": s1 radius (0..1000 gives 1..101 pixels), three box passes;
 *   f1 wraps around the edges instead of cutting the window.
 * - "Anti Alias": s1, s2 how far a step lighter or darker than the pixel is
 *   smoothed; s3, s4 their thresholds (1000 smooths every step).
 * - "Value Blur": s1 how far lighter pixels spread into darker neighbours,
 *   s2 darker into lighter.
 * - "Noise Reduction" and "Smart Blur": s1 strength, s2 threshold (differences
 *   below s2 x 255 are smoothed); "Noise Reduction RGB": s1, s2 for red, s3,
 *   s4 for green, s5, s6 for blue.
 * - "Adaptive Blur": s1 edge sensitivity (edges differ by more than
 *   (1 - s1) x 255), s2, s3 blur weights of darker and lighter edges.
 * - "Detail Blur": pixels that differ from their 3 x 3 mean by more than
 *   s1 x 255 take the mean.
 * - "Hyper Contrast": s1 strength. "Basic Threshold": grey at or above
 *   s1 x 255 becomes white, below black; alpha kept.
 * - "Adjust Lab": s1, s2, s3 shift L, a and b (500 = no change, 0 and 1000
 *   = -100 and +100). "Adjust RGBA": s1..s4 red, green, blue, alpha
 *   (500 = no change, 0 = none, 1000 = full).
 * - "Channel": f1 red, f2 green, f3 blue shown alone, the channel's value as
 *   alpha.
 * - "Fader": a factor from 2 x s1 at the top to 2 x s2 at the bottom times
 *   one from 2 x s3 at the left to 2 x s4 at the right (500 = 1) scales the
 *   saturation (f2), lightness (f3) or alpha (f4); f1 fades over the layer's
 *   content only.
 * - "Alpha Edge Color": pixels whose alpha lies between s4 x 255 and s5 x 255
 *   take the colour (s1, s2, s3); below it they become transparent; f1 makes
 *   the rest opaque.
 * - "Line Art Cleaner": grey below s1 x 255 becomes black ink, the rest white;
 *   then dark specks lighter than their surroundings by s2 x 255 are removed.
 * - "Clamp": a channel below s1 becomes s2, above s3 becomes s4, for the
 *   channels f1 red, f2 green, f3 blue, f4 alpha.
 * - "Mask Detail": pixels differing by more than s1 x 255 from their
 *   neighbours (f2: from all eight) get the mask value 1 - s2.
 *   "Mask High Low": greys above s1 x 255 and below s2 x 255 get a mask that
 *   ramps towards the extremes. Both write the mask, not the layer; f1 selects
 *   everything first.
 * - "Bas Relief": s1 depth; styleVal1 the light's neighbour: 0 left, 1 above,
 *   2 above left.
 * - "Vignette": s5 the shape's size (its radius a fraction of each side; f5
 *   keeps it round on an oblong canvas, f4 makes it a rectangle), s4 its
 *   blur, s6 strength; the outside fades to transparent (f2), or with f1 to
 *   the colour (s1, s2, s3) (the brush colour with f6); f3 inverts.
 * - "Borderize": rings of s2 x half the shorter side, each coloured from a
 *   point s1 of the way round the edge.
 * - "Reflection": a mirror image that fades downwards from each column's
 *   lowest visible pixel (f1: from the content's lowest opaque row in every
 *   column; f2: from the line s1 of the height up from the bottom); it starts
 *   at opacity s2, fades by s3 and is squeezed by s4.
 * - "Mirror": s1 bottom, s2 top, s3 right, s4 left: the fraction of half the
 *   side that receives the mirror image of the part next to it.
 * - "Gallery Wrap Mirror Auto", "Auto Tile", "Auto Mirror": no settings; they
 *   mirror or repeat the layer's content (its extents) over the rest of the
 *   canvas.
 *
 * Effect names by family (218 in all):
 * - Buffer commands (styleVal1 is the work buffer, 0..3):
 *   - built: "Copy to Buffer", "Swap with Buffer", "Load from Buffer", "Merge from Buffer".
 * - The engine's own filters:
 *   - built: "Box Blur", "Anti Alias", "Smart Blur", "Adaptive Blur", "Detail Blur", "Value Blur",
 *     "Hyper Contrast", "Adjust Lab", "Channel", "Fader", "Adjust RGBA", "Basic Threshold",
 *     "Alpha Edge Color", "Line Art Cleaner", "Clamp", "Mask Detail", "Mask High Low",
 *     "Noise Reduction", "Noise Reduction RGB", "Bas Relief", "Vignette", "Borderize",
 *     "Reflection", "Mirror", "Gallery Wrap Mirror Auto", "Auto Tile", "Auto Mirror".
 * - Tone and colour:
 *   - not built yet: "Auto Levels", "Auto White Balance", "Brightness and Contrast", "Levels",
 *     "Normalize", "Tone Mapping", "Sigmoidal Contrast", "Contrast Mask", "Color Contrast",
 *     "Darkness", "Photo Pop", "Photo Detailer", "Gamma", "Histogram Equalize",
 *     "Histogram Stretch", "Histogram Equalize PHASED OUT", "Histogram Stretch PHASED OUT",
 *     "Brightness Histogram Stretch HSL", "Colorize", "Reduce Colors", "Adjust Color Balance",
 *     "Adjust HSL", "Adjust HSV", "Duotone", "Grayscale", "Vibrance", "Hyper Saturation",
 *     "Negative", "Posterize", "Solarize", "Threshold", "Tint", "Watercolor Tint",
 *     "Mask Generate HSL", "HDRI".
 * - Blur, sharpen, noise and edges:
 *   - not built yet: "Blur", "Blur More", "Gaussian Blur", "Motion Blur", "Motion Blur 2",
 *     "Radial Blur", "Radial Blur 2", "Zoom Blur", "Zoom Blur 2", "Surface Blur",
 *     "Noise Reduction 2", "Haze Blur", "Denoise", "Despeckle", "Dust and Scratches",
 *     "Add Gaussian Noise", "Add Negative Exponential Noise", "Add Rayleigh Noise",
 *     "Add Uniform Noise", "Radiant", "Radiant 2", "Sharpen", "Sharpen More", "Unsharp Mask",
 *     "Adaptive Unsharp Mask", "Adaptive Sharpen", "Enhance Detail", "Feather", "Edge2", "Edge3",
 *     "Arithmetic Mean", "Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Midpoint",
 *     "Median", "Deinterlace", "High Pass", "Edge", "Maximum", "Minimum".
 * - Artistic:
 *   - not built yet: "Charcoal", "Charcoal 2", "Color Pencil", "Color Pencil 2", "Crayon",
 *     "Pointillism", "Oil Paint", "Stipple", "Watercolor and Ink", "Halftone", "Mosaic", "Bevel",
 *     "Crackle", "Drop Shadow", "Emboss", "Fingerprint", "Frosted Glass", "Gausy", "Glow",
 *     "Glow Inner", "Glow Outer", "Scribble", "Bump", "Emboss2", "Emboss3", "Emboss4",
 *     "Outliner 1", "Outliner 2".
 * - Distortions:
 *   - not built yet: "Elliptical", "Lens", "Marble OLD", "Marble", "Distort by Scratch Layer",
 *     "Offset", "Perspective", "Warp", "Warp Edge", "Warp 3 Point", "Stretch", "Stretch Edge",
 *     "Vertical Pivot", "Horizontal Pivot", "Skew", "Pinch", "Ripple", "Spin", "Spin Wave", "Wave",
 *     "Wow", "Zig Zag", "Twirl", "Sine Distortion", "Kaleidoscope", "Scratch", "Waves", "Divider",
 *     "Carpet", "Glass", "Voxel", "Zoom", "Reduce", "Rotate", "Rotate v2", "Horizontal Flip",
 *     "Vertical Flip", "Tilt", "Seamless".
 * - Generators, textures, scripts and plug-ins:
 *   - not built yet: "Patternizer", "Color Noise", "Hugo Noise", "Perlin Noise", "Lines", "Points",
 *     "Circles", "Rectangles", "Splines", "Worms", "Fibers", "Trees", "Generate Noise", "Blobs",
 *     "Plasma", "Sine Plasma", "Fractal Plasma", "Generate Perlin Noise", "Pattern",
 *     "Pattern Explorer", "Clip Fill", "Backgrounds Material", "Backgrounds Nature",
 *     "Backgrounds Surface", "Backgrounds Other", "Backgrounds Utility",
 *     "Texturize Emboss Material", "Texturize Emboss Nature", "Texturize Emboss Surface",
 *     "Texturize Emboss Other", "Texturize Emboss Utility", "Texturize Bump Material",
 *     "Texturize Bump Nature", "Texturize Bump Surface", "Texturize Bump Other",
 *     "Texturize Bump Utility", "Displacement Bump Material", "Displacement Bump Nature",
 *     "Displacement Bump Surface", "Displacement Bump Other", "Displacement Bump Utility",
 *     "Lua Filter", "Adobe Compatible Plug-ins".
 * @{
 */
/** Applies the effect effectName to the current layer through the working buffers (CVL_IPLAllocSrcBuffer32 and CVL_IPLAllocDstBuffer32 first). reserved: unused; variantVal: seed, 0 = random; sliderVal1..6: tenths of a percent; styleVal1, styleVal2: variants (styleVal1 is the work buffer index of the buffer commands); flagVal1..6: flags; red, green, blue: 8-bit colour; path: script, texture or plug-in file. Returns 0 without the two buffers, else 1 (also for an unknown name and for a name not built yet, which records "Effect not built: NAME"); a failure inside records "IPLImageProc Excpt". The effect names are listed for this group. */
int32_t CVL_IPLImageProcess(int32_t reserved, const char *effectName, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2, int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6, int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6, int32_t red, int32_t green, int32_t blue, const char *path);
/** @} */

/**
 * @defgroup tone Tone and colour helpers
 * @brief Not built yet: every export of this group.
 * @{
 */
/** Not built yet. Adjusts a packed width x height RGBA32 buffer: hue in degrees, saturation and lightness in percent; alpha kept. */
void CVL_ProcessBuffer_HSLAdjust(uint8_t *pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t lightness);
/** Not built yet. As CVL_ProcessBuffer_HSLAdjust in HSV. */
void CVL_ProcessBuffer_HSVAdjust(uint8_t *pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t value);
/** Not built yet. Photo pop on the current layer: amount, saturation 0..100, flag. */
int32_t CVL_IPLPhotoPop(int32_t amount, double saturation, int32_t flag);
/** Not built yet. Reduces a packed RGB24 image to a palette of at most colors (up to 256) entries of 4 bytes written to palette (1024 bytes). */
int32_t CVL_CreatePalFromRGB(const uint8_t *pixels, int32_t width, int32_t height, int32_t colors, uint8_t *palette);
/** @} */

/**
 * @defgroup blurhelper Blur helper
 * @{
 */
/** Not built yet. Blurs a packed RGB24 host buffer: amount (radius x 5), strength in percent. Failure records "BlurMoreBuffer Excpt". */
void CVL_BlurMoreBufferRGB24(uint8_t *pixels, int32_t width, int32_t height, int32_t amount, int32_t strength);
/** @} */

/**
 * @defgroup distortion Distortion helpers
 * @{
 */
/** Not built yet. Pushes the source buffer's pixels from (x1, y1) towards (x2, y2) into the current layer; applyMask flag. Needs both effect buffers. */
void CVL_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t applyMask);
/** Not built yet. Displaces the source buffer by the grey of bump (packed canvas-sized RGBA32) with strength; color 0x00BBGGRR fills the uncovered area. */
void CVL_IPLDisplacementBumpRGBA(const uint8_t *bump, double strength, int32_t color);
/** @} */

/**
 * @defgroup plugins Texture displacement and filter plug-ins
 * @{
 */
/** Not built yet. Displaces the source buffer by the grey of a tiled texture script at path with strength; randomOffset flag; color 0x00BBGGRR. */
int32_t CVL_IPLDisplacementBumpISLFile(const char *path, double strength, int32_t randomOffset, int32_t color);
/** Not built yet. Scans folder for filter plug-ins; returns the scanner's result. */
int32_t CVL_PhotoshopPluginScan(const char *folder);
/** Not built yet. The next plug-in found, as "category :: name :: file" (engine-owned text; empty when none is left). */
const char *CVL_PhotoshopPluginNextName(void);
/** @} */

/**
 * @defgroup lua Lua filter scripts
 * @{
 */
/** Runs the Lua filter script at path (a Lua 5.1 text file; precompiled chunks are refused) on the current layer. Needs the two effect buffers (CVL_IPLAllocSrcBuffer32, CVL_IPLAllocDstBuffer32); without them it does nothing. The destination starts as a copy of the source; the script reads pixels with the get_ functions and writes them with the set_ functions, and sees width, height, variantVal, sliderVal1..6 as fractions (the tenths of a percent x 0.001, so 1000 is 1.0), styleVal1..2 counted from 1 (the value passed + 1) and flagVal1..6 as booleans (low byte nonzero); scripts/README.md and the scripts there show the functions. When the script ends the destination is loaded into the current layer through the mask. A script that fails to load or run records its message ("script.lua:LINE: ...", or "cannot open PATH") as the last error, prints it to stderr, and leaves the layer as the script had flushed it; a script is stopped after 1 GB of Lua memory, or by Escape or Ctrl-C. The paint-script recording functions write scripts/luapaint.srp under CVL_SetStartDir. It does not mark the canvas changed: call CVL_InvalidateDirtyUndoCanvas and then CVL_SaveUndoBuffer to record the change. */
void CVL_LuaFilterRun(const char *path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2, int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6, int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6);
/** @} */

/**
 * @defgroup fileread Image files: reading into the incoming-image buffer
 * @brief A file is decoded into the engine's incoming-image buffer, then copied out or loaded.
 *
 * Workflow: CVL_ReadFromFile(path); on 1, CVL_GetNewRGBAWidth/Height; then
 * CVL_SetInNewRGBA (into the current layer at (0, 0), through the mask) or
 * CVL_GetNewRGBA32 into a host buffer; CVL_DeleteNewRGBA when done. Formats by
 * content: PNG, JPEG, BMP, GIF, TIFF, TGA, PCX, PSD and metafiles.
 * @{
 */
/** Decodes an image file into the incoming-image buffer (RGBA32); returns 1 on success, 0 when the file cannot be opened or decoded (the buffer then stays as it was). Failure records "ReadFromFile Excpt". */
int32_t CVL_ReadFromFile(const char *path);
/** Decodes a file (camera raw and the other formats ImageMagick reads) into the incoming-image buffer; 1 on success, else 0 (the buffer then stays as it was). Failure records "ReadFromFileRAW Excpt". */
int32_t CVL_ReadFromFileRAW(const char *path);
/** The same as CVL_ReadFromFileRAW. */
int32_t CVL_ImportFromFile(const char *path);
/** The older camera-raw reader (camera raw files only) into the incoming-image buffer; 1 on success, else 0. Failure records "ReadFromFileRAW Excpt". */
int32_t CVL_ReadFromFileRAW_OLD(const char *path);
/** Width in pixels of the incoming image. */
int32_t CVL_GetNewRGBAWidth(void);
/** Height in pixels of the incoming image. */
int32_t CVL_GetNewRGBAHeight(void);
/** 1 if any pixel of the incoming image has an alpha other than 255; 0 otherwise or without an image. */
int32_t CVL_IsNewRGBA32Transparent(void);
/** Loads the incoming image into the current layer at (0, 0) through the mask; returns no meaning. */
int32_t CVL_SetInNewRGBA(void);
/** Copies the incoming image as packed RGBA32 (width x height x 4 bytes) into dst. */
void CVL_GetNewRGBA32(uint8_t *dst);
/** Copies the incoming image as packed RGB24 into dst; returns no meaning. */
int32_t CVL_GetNewRGBA24(uint8_t *dst);
/** Copies the incoming image as BGR24 (bytes blue, green, red), rows stride bytes apart. */
void CVL_GetNewBGR24(uint8_t *dst, int32_t stride);
/** Resamples the incoming image to width2 x height2 and writes it as packed RGB24. */
void CVL_GetResizedNewRGBA24(uint8_t *dst, int32_t width2, int32_t height2);
/** Releases the incoming image. */
void CVL_DeleteNewRGBA(void);
/** @} */

/**
 * @defgroup filehost Image files: reading into host buffers
 * @{
 */
/** Decodes path into a packed RGB24 dst only if the image is exactly width x height; 1 if written, else 0. */
int32_t CVL_ReadFromFileRGB24(uint8_t *dst, int32_t width, int32_t height, const char *path);
/** As CVL_ReadFromFileRGB24 with packed RGBA32. */
int32_t CVL_ReadFromFileRGBA32(uint8_t *dst, int32_t width, int32_t height, const char *path);
/** @} */

/**
 * @defgroup filewrite Image files: writing
 * @brief The format comes from ext, compared without regard to case, dot included.
 *
 * A write goes to a temporary file in the target's folder that replaces path
 * only when it is complete, so a failed write (an unknown extension, a full
 * disk) leaves the file that was there byte for byte. RGB24 writers take
 * ".bmp", ".png", ".jpg" (quality 97), ".gif", ".pcx", ".psd", ".emf", ".wmf";
 * RGBA32 writers ".png", ".tga", ".tif". The page writers merge the visible
 * layers row by row: CVL_SavePageToFileRGB24 takes ".bmp", ".png", ".jpg";
 * CVL_SavePageToFileRGB32 ".png", ".tga", ".tif". dpi is stored in the file
 * where the format has a resolution.
 * @{
 */
/** Writes a packed RGB24 image (width x height) to path in the format of ext; returns nonzero on success, 0 for an unknown extension or a failure ("WriteToFileRGB24 Excpt"). */
int32_t CVL_WriteToFileRGB24(const uint8_t *pixels, int32_t width, int32_t height, const char *path, const char *ext, int32_t dpi);
/** Writes a packed RGBA32 image to path (".png", ".tga", ".tif"); nonzero on success, 0 otherwise. */
int32_t CVL_WriteToFileRGBA32(const uint8_t *pixels, int32_t width, int32_t height, const char *path, const char *ext, int32_t dpi);
/** Writes the flattened visible layers as 24-bit (".bmp", ".png", ".jpg"). Always returns 0: check CVL_GetLastError ("CVL_SavePageToFileRGB24 Excpt") or the file. */
int32_t CVL_SavePageToFileRGB24(const char *path, const char *ext, int32_t dpi);
/** Writes the flattened visible layers with alpha (".png", ".tga", ".tif"). Always returns 0: check CVL_GetLastError ("CVL_SavePageToFileRGB32 Excpt") or the file. */
int32_t CVL_SavePageToFileRGB32(const char *path, const char *ext, int32_t dpi);
/** @} */

/**
 * @defgroup filequery Image file queries, thumbnails and web pictures
 * @{
 */
/** The file's resolution in dots per inch, snapped to 72, 96, 150, 200, 300, 450 or 600 (72 when unknown). */
int32_t CVL_GetDPIFromFile(const char *path);
/** The width of a PNG file; 0 if it cannot be opened or is no PNG. */
int32_t CVL_GetWidthFromPNG(const char *path);
/** The height of a PNG file; 0 as above. */
int32_t CVL_GetHeightFromPNG(const char *path);
/** Writes a BMP thumbnail of srcPath to dstPath whose longer side is size pixels (transparent pixels white). Returns 0; failure records "MakeThumbnails Excpt". */
int32_t CVL_MakeThumbnail(const char *srcPath, const char *dstPath, int32_t size);
/** Writes a JPEG (quality 75) of srcPath fitted into maxWidth x maxHeight, never enlarged. Returns 0; failure records "MakeWebPic Excpt". */
int32_t CVL_MakeWebPic(const char *srcPath, const char *dstPath, int32_t maxWidth, int32_t maxHeight);
/** @} */

/**
 * @defgroup clipboard Clipboard
 * @brief Images to and from the clipboard, as device-independent bitmaps.
 *
 * With an X display (DISPLAY) the engine owns the CLIPBOARD selection after a
 * put and serves it as image/bmp until another program takes it, and reads what
 * another program holds; without a display an in-process clipboard holds the
 * image, so copy and paste still work within the host.
 * @{
 */
/** Puts the current layer (canvas-sized, 8-bit) on the clipboard; applyMask flag (low byte): with the mask enabled, alpha is scaled by it. Failure records "ToClipBoard Excpt". */
void CVL_ToClipboard(int32_t applyMask);
/** Puts the rectangle between the corners (x0, y0) and (x1, y1) of the current layer (width |x1 - x0|, height |y1 - y0|; nothing when either is 0) on the clipboard, alpha scaled by the enabled mask. A rectangle reaching outside the canvas records "ToClipBoardRect Excpt". */
void CVL_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/** Puts a packed RGBA32 host image (width x height) on the clipboard. The host's pixels are changed in place: with applyMask and the mask enabled their alpha is scaled by the mask as if the image lay at canvas (x, y) (keep it inside the canvas), and a fully opaque image gets alpha 0 everywhere, the clipboard's form of "no alpha". Nothing for NULL or an empty size; failure records "RGBA32ToClipBoardRect Excpt". */
void CVL_RGBA32ToClipboardRect(uint8_t *pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t applyMask);
/** Reads the clipboard image into the incoming-image buffer (see the file-reading group: CVL_GetNewRGBAWidth, CVL_GetNewRGBA32, CVL_DeleteNewRGBA); 1 if filled, 0 when the clipboard holds no image. */
int32_t CVL_FromClipboard(void);
/** Pastes the clipboard image into the current layer with its top-left at (x, y), or centred on (x, y) when centre is 1: composited over the layer's pixels and loaded back through the mask; 1 if pasted, 0 without an image. The incoming-image buffer is released afterwards. */
int32_t CVL_FromClipboardInto(int32_t x, int32_t y, int32_t centre);
/** Pastes the clipboard image scaled so that its longer side is size pixels and turned by angle degrees (smooth flag: smooth resampling), top-left at (x, y) or centred on it (centre 1), merged with the blend-mode code blendMode (0..75) at full opacity into the paint layer when paintLayer is 1 and there is one, else into the current layer; applyMask flag scales it by the mask and the paper texture. The scaled, turned image is cached for the next call with the same size, angle and smooth (CVL_ClearClipEX2Cache drops it). Always returns 0; failure records "FromClipBoardIntoEX Excpt". */
int32_t CVL_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth, int32_t blendMode, int32_t paintLayer, int32_t applyMask);
/** Releases the cache of CVL_FromClipboardIntoEX2. */
void CVL_ClearClipEX2Cache(void);
/** As CVL_FromClipboardIntoEX2 with the image stretched to width x height (at least 1 x 1) at (x, y), without turning or cache. Always returns 0; failure records "FromClipBoardWarpSize Excpt". */
int32_t CVL_FromClipboardWarpSize(int32_t x, int32_t y, int32_t width, int32_t height, int32_t smooth, int32_t blendMode, int32_t paintLayer, int32_t applyMask);
/** Flips the clipboard image in place on the clipboard: direction 1 left-right, any other value top-bottom. */
void CVL_ClipboardFlip(int32_t direction);
/** Writes the clipboard image to path as CVL_WriteToFileRGBA32 does (ext ".png", ".tga" or ".tif"; dpi stored); 1 on success, 0 without an image or on failure. */
int32_t CVL_FromClipboardToFile(const char *path, const char *ext, int32_t dpi);
/** Reads an image file (any format CVL_ReadFromFile reads) and puts it on the clipboard; 1 on success, 0 if the file gave no image. */
int32_t CVL_ToClipboardFromFile(const char *path);
/** The clipboard image, scaled so that its longer side is size pixels and centred on a transparent size x size square, becomes the image brush (as CVL_LoadImageBrushFromRGBA32; size at most maxBrushSize). */
void CVL_FromClipboardToImageBrush(int32_t size);
/** Writes the clipboard image, scaled and centred as for CVL_FromClipboardToImageBrush, to path as an RGBA PNG of size x size pixels at 300 dpi. */
void CVL_FromClipboardToImageBrushFile(const char *path, int32_t size);
/** Writes the clipboard image as a brush-tip PNG of size x size pixels turned by angle degrees: a grey image whose white is the tip (the image's alpha, or, for an opaque image, its darkness), for CVL_SetTool's shape source. */
void CVL_FromClipboardToShapeFile(const char *path, int32_t size, int32_t angle);
/** @} */

/**
 * @defgroup capture Screen capture and scanner
 * @brief The screen of the X display, and scanners through SANE.
 *
 * Without a display or a scanner the calls answer 0. A capture or a scan that
 * fails (no display, no device, the device refuses) also records the export's
 * name without "CVL_" followed by " Excpt" (for example "ScreenCapture Excpt").
 * There is no scanner dialog: CVL_TwainSelectSource takes the first device
 * SANE lists, and CVL_TwainAcquire scans from that device (or SANE's first
 * device when none was selected). The images arrive in the incoming-image
 * buffer (see the file-reading group) as RGBA32.
 * @{
 */
/** Captures the whole screen into the incoming-image buffer; 1 if filled, else 0. */
int32_t CVL_ScreenCapture(void);
/** Captures the whole screen and pastes it into the current layer at (0, 0) (composited over the layer, loaded back through the mask); 1 if pasted, else 0. The incoming-image buffer is released afterwards. */
int32_t CVL_ScreenCaptureInto(void);
/** 1 when a scanner interface (SANE) is available, else 0. */
int32_t CVL_IsTwain(void);
/** Chooses the scanner (the first device SANE lists); 1 when there is one, else 0. */
int32_t CVL_TwainSelectSource(void);
/** Scans one page from the chosen scanner into the incoming-image buffer; 1 if filled, else 0. */
int32_t CVL_TwainAcquire(void);
/** @} */

/**
 * @defgroup animation AVI and animated GIF export
 * @brief Frames of the canvas size into an uncompressed AVI or an animated GIF.
 *
 * Workflow: CVL_CreateAVI or CVL_CreateGIF (the frame size is the canvas size
 * at that moment), one write per frame, then CVL_CloseAVI or CVL_CloseGIF,
 * which finishes the file. Opening a second file of the same kind closes the
 * first. A frame of another size is not written and records the writer's
 * failure message. Failures record the export's name without "CVL_" followed
 * by " Excpt" (for example "CreateAVI Excpt").
 * @{
 */
/** Opens an AVI file at path for 24-bit frames of the canvas size, each shown duration milliseconds (0 or less counts as 1). Always returns 0: a file that cannot be created records "CreateAVI Excpt". An AVI already open is closed first. */
int32_t CVL_CreateAVI(const char *path, int32_t duration);
/** Adds the image file at path (any format CVL_ReadFromFile reads; alpha dropped) as a frame; nothing without an open AVI. A file that cannot be read, or of another size, records "WriteAVI Excpt". */
void CVL_WriteAVI(const char *path);
/** Adds a packed RGB24 frame (bytes red, green, blue; width x height must be the AVI's size, else "WriteAVI_RGB24 Excpt" is recorded and nothing written); nothing without an open AVI or with NULL pixels. */
void CVL_WriteAVI_RGB24(const uint8_t *pixels, int32_t width, int32_t height);
/** Finishes and closes the AVI file; returns 1 when it was written, 0 when none was open or on failure ("CloseAVI Excpt"). */
int32_t CVL_CloseAVI(void);
/** Opens an animated GIF at path of the canvas size; delay: milliseconds per frame (stored in hundredths of a second, so 100 gives 10); palette: 1024 bytes (256 entries of red, green, blue and one unused byte), the file's global colour table, or NULL for black; the file loops. Returns the delay in hundredths of a second, 0 on failure ("CreateGIF Excpt"). A GIF already open is closed first. */
int32_t CVL_CreateGIF(const char *path, int32_t delay, const uint8_t *palette);
/** Adds a packed RGB24 frame of the GIF's size, reduced to its own 256-colour palette; another size records "WriteGIF_RGB24 Excpt"; nothing without an open GIF or with NULL pixels. */
void CVL_WriteGIF_RGB24(const uint8_t *pixels, int32_t width, int32_t height);
/** Finishes and closes the GIF file; returns 1 when it was written, 0 when none was open or on failure ("CloseGIF Excpt"). */
int32_t CVL_CloseGIF(void);
/** @} */

/**
 * @defgroup pdf PDF documents
 * @brief Image files as the pages of a PDF document or slide show.
 *
 * Workflow: CVL_I2PDF_Reset, CVL_I2PDF_AddImage per page, then
 * CVL_I2PDF_MakePDF or CVL_I2PDF_MakePDFSlideshow. Each image is a page at 96
 * dots per inch framed by a grey border of 20 points. The image files are
 * deleted once the document is in place, so add copies of files the host
 * keeps. The document is written beside path and renamed over it when
 * complete: a failure (an image that cannot be read, a file that cannot be
 * written) leaves the earlier file and every image file as they were. Either
 * Make call empties the list.
 * @{
 */
/** Empties the list of pages; returns 1. */
int32_t CVL_I2PDF_Reset(void);
/** Adds the image file at path as the next page (read when the document is made); returns 1, 0 for a NULL or empty path. */
int32_t CVL_I2PDF_AddImage(const char *path);
/** Writes the pages to the PDF file at path, deletes the image files and empties the list; returns 1 on success, 0 on failure ("I2PDF_MakePDF Excpt"). */
int32_t CVL_I2PDF_MakePDF(const char *path);
/** As CVL_I2PDF_MakePDF for a slide show: the document opens full screen and shows each page 9 seconds, then dissolves into the next; failure records "I2PDF_MakePDFSlideshow Excpt". */
int32_t CVL_I2PDF_MakePDFSlideshow(const char *path);
/** @} */

/**
 * @defgroup rle Run-length lines and packed layers
 * @brief The engine's compact forms of layers and mask for the host's own documents.
 *
 * A layer line is canvasWidth pixels; row is 0..canvasHeight - 1 and is not
 * checked. A destination must hold the worst case: 5 bytes a pixel for a
 * pixel line, 2 bytes a value for a mask line (the run-length form of noise
 * grows). The packed layer is a zlib stream of its RGBA32 bytes.
 * @{
 */
/** Encodes count RGBA64 pixels as an 8-bit run-length line into dst; returns the bytes written, 0 if a pointer is null. */
int32_t CVL_RLECompressRGBA64ToRGBA32(const uint16_t *src, uint8_t *dst, int32_t count);
/** Decodes a run-length line into count RGBA64 pixels. */
int32_t CVL_RLEUncompressRGBA32ToRGBA64(const uint8_t *src, uint16_t *dst, int32_t count);
/** Encodes count 16-bit values (a mask line) as an 8-bit run-length line; returns the bytes written. */
int32_t CVL_RLECompressG16ToG8(const uint16_t *src, uint8_t *dst, int32_t count);
/** Decodes a run-length line into count 16-bit values. */
int32_t CVL_RLEUncompressG8ToG16(const uint8_t *src, uint16_t *dst, int32_t count);
/** Encodes row of slot layer; returns the bytes written, 0 if dst is null or the slot has no pixels. */
int32_t CVL_GetRGBA32LayerLineRLE(uint8_t *dst, int32_t layer, int32_t row);
/** Decodes a line into row of slot layer. */
void CVL_PutRGBA32LayerLineRLE(const uint8_t *src, int32_t layer, int32_t row);
/** Encodes row of the mask; returns the bytes written, 0 without the mask or dst. */
int32_t CVL_GetMaskLineRLE(uint8_t *dst, int32_t row);
/** Decodes a line into row of the mask. */
void CVL_PutMaskLineRLE(const uint8_t *src, int32_t row);
/** Packs slot layer as a zlib stream of its RGBA32 bytes at level (0..9) into dst of capacity bytes; returns the packed length, 0 without pixels or when it does not fit. Failure records "GetRGBA32Layer Excpt". ignored: unused. */
int32_t CVL_GetRGBA32LayerCompressed(uint8_t *dst, int32_t ignored, int32_t capacity, int32_t layer, int32_t level);
/** Unpacks length bytes made by CVL_GetRGBA32LayerCompressed into slot layer (no mask applied). ignored: unused. */
void CVL_LoadRGBA32LayerCompressed(const uint8_t *src, int32_t ignored, int32_t length, int32_t layer);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* CORVLIB_H */
