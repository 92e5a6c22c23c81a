/*
 * corvlib.h: the painting engine's flat C interface.
 *
 * Every export has C linkage and is grouped below by family. Window handles
 * are void *; integers, flags, sizes, coordinates and colour components are
 * int32_t; 8-bit pixel buffers are uint8_t *, 16-bit planes uint16_t *.
 * Texts are NUL-terminated and copied when the engine keeps them; buffers the
 * host passes stay the host's and are only used during the call. Blocks from
 * CVL_Alloc are released with CVL_Free; every other block the engine hands out
 * stays the engine's. Failures are reported through CVL_GetLastError.
 *
 * The header is valid C99 and C++.
 */
#ifndef CORVLIB_H
#define CORVLIB_H

/* The three numbers are plain integers, so a host can test them in #if, which it cannot do with
   the string. They are fixed when the host is compiled and tell which header it was built with,
   not which library it has loaded. */
#define CORVLIB_VERSION_MAJOR 0
#define CORVLIB_VERSION_MINOR 1
#define CORVLIB_VERSION_PATCH 0
/* Written out separately instead of being built from the three numbers, so a version change has to
   edit both forms. */
#define CORVLIB_VERSION_STRING "0.1.0"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* canvas lifecycle */
void CVL_CreateImage(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t ignored);
/* Takes the same five parameters as CVL_CreateImage in the same order. The last one is named
   ignored, but a value must still be passed, since C has no default arguments. */
void CVL_NewSize(void *hostWindow, int32_t width, int32_t height, int32_t maxBrushSize, int32_t ignored);
void CVL_DeleteImage(void);

/* error reporting */
void CVL_SetLastError(const char *message);
/* The text is const and stays the engine's, so the host neither writes to it nor hands it to
   CVL_Free. */
const char *CVL_GetLastError(void);

/* memory and system memory figures */
void *CVL_Alloc(int32_t size);
/* CVL_Alloc takes a signed 32-bit size, so 2,147,483,647 bytes is the largest request that can be
   expressed. A square RGBA32 image of 23,170 pixels a side needs 2,147,395,600 bytes and fits; one
   of 23,171 needs 2,147,580,964 and does not. */
void CVL_Free(void *block);
void CVL_Memcpy(void *dst, const void *src, int32_t count);
/* This name lacks the CVL_ prefix and has C linkage, so a host linking the library cannot define
   another external function called BankAdrs without a clash. */
void *BankAdrs(void *pointer);
int32_t CVL_GetTotalPhyMemory(void);
int32_t CVL_GetAvailPhyMemory(void);
int32_t CVL_GetTotalPgMemory(void);
int32_t CVL_GetAvailPgMemory(void);
int32_t CVL_GetTotalVirMemory(void);
int32_t CVL_GetAvailVirMemory(void);

/* random seed */
void CVL_SetRandomSeed(int32_t seed);

/* host conveniences */
void CVL_SetStartDir(const char *startDir);
int32_t CVL_RenameFile(const char *oldName, const char *newName);
/* Window handles are void * so that the header needs no platform types and stays valid C99. The
   price is that the compiler accepts a pointer to some other object here without a message. */
int32_t CVL_SetWindowRedraw(void *window, int32_t flag);
int32_t CVL_RedrawWindow(void *window);
int32_t CVL_GetWindowBackgroundColor(void);
int32_t CVL_GetWindowTextColor(void);
int32_t CVL_GetWindowCaptionSize(void);
int32_t CVL_GetWindowSmallCaptionSize(void);
int32_t CVL_GetWindowFixedFrameSize(void);
int32_t CVL_GetWindowSizedFrameSize(void);
int32_t CVL_SetWindowBasePos(int32_t left, int32_t top, int32_t right, int32_t bottom);
const char *CVL_GetDirInfo(void);
int32_t CVL_IsCompositionEnabled(void);
int32_t CVL_IsDisplayChanged(void);
/* A float holds whole numbers exactly up to 16,777,216; 16,777,217 is already rounded to that
   value on its way in. */
float CVL_Floor(float x);

/* mouse hook */
void *CVL_RegisterMouseHook(void *window);
void *CVL_SetMouseHookCanvas(void *window);
int32_t CVL_DeregisterMouseHook(void);
int32_t CVL_GetMouseDownX(void);
int32_t CVL_GetMouseDownY(void);

/* loading pixels into layers */
void CVL_Load(const uint8_t *src, int32_t stride, int32_t width, int32_t height);
/* The first seven parameters match those of CVL_LoadRGBA32Into, which has no applyMask. A call
   moved from one to the other must add or drop the eighth argument. */
void CVL_LoadRGBA32Layer(const uint8_t *src, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t applyMask);
/* No width or height is passed, so the source has to match the canvas; stride tells how far apart
   its rows start. */
void CVL_LoadRGBA32(const uint8_t *src, int32_t stride, int32_t applyMask);
void CVL_LoadRGBA32Into(const uint8_t *src, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
/* At three bytes a pixel a row of 640 pixels takes 1,920 bytes, against 2,560 in RGBA32. A stride
   computed for the other format shifts the rows after the first. */
void CVL_LoadRGB24(const uint8_t *src, int32_t stride, int32_t applyMask);
void CVL_LoadRGB24ToAlpha(const uint8_t *src, int32_t stride, int32_t applyMask);
void CVL_SetRGBA64Layer(const uint16_t *src, int32_t stride, int32_t layer);
/* Has no stride, unlike CVL_SetRGBA64Layer above, so padded rows cannot be described to it. */
void CVL_SetLayerData(const uint16_t *src, int32_t layer);
void CVL_CopyLayerData(int32_t fromLayer, int32_t toLayer);

/* reading layers back */
void CVL_GetRGBA32Layer(uint8_t *dst, int32_t stride, int32_t layer);
/* fillFromCurrentLayer32 in imaging/work_buffers.cpp passes canvasWidth * 4 as the stride, after
   checking that its block holds canvasWidth * canvasHeight * 4 bytes. The call carries no buffer
   size, so other callers have to ensure the same room. */
void CVL_GetRGBA32(uint8_t *dst, int32_t stride);
/* fillFromCurrentLayer24 passes canvasWidth * 3, which means rows without padding: five pixels
   take 15 bytes, not the 16 of a padded Windows bitmap row. */
void CVL_GetRGB24(uint8_t *dst, int32_t stride);
void CVL_GetRGB24Layer(uint8_t *dst, int32_t stride, int32_t layer);
void CVL_GetRGB24FromAlpha(uint8_t *dst, int32_t stride);
/* Four 16-bit components make 8 bytes a pixel, so a canvas of 1,000 x 1,000 needs 8,000,000 bytes,
   twice its RGBA32 size. */
void CVL_GetRGBA64Layer(uint16_t *dst, int32_t stride, int32_t layer);
void CVL_GetRGBA64LayerRect(uint16_t *dst, int32_t stride, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
void CVL_GetLayerData(uint16_t *dst, int32_t layer);
/* The result type is wide enough for a full 16-bit component: 65,535 fits in int32_t but would not
   fit in int16_t. */
int32_t CVL_GetRed64(int32_t x, int32_t y);
int32_t CVL_GetGreen64(int32_t x, int32_t y);
int32_t CVL_GetBlue64(int32_t x, int32_t y);
int32_t CVL_GetAlpha64(int32_t x, int32_t y);

/* host buffer format conversion */
void CVL_GetRGB24FromRGBA64Rect(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride, int32_t x, int32_t y, int32_t width, int32_t height);
/* The destination and its stride come first here, while CVL_RGBA64RectToRGBA32 below starts with
   the source and ends with the destination. The pointer types differ, so a C++ compiler rejects a
   swapped pair. */
void CVL_GetRGB24FromRGBA64(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride);
void CVL_GetRGBA32FromRGBA64Rect(uint8_t *dst, int32_t dstStride, const uint16_t *src, int32_t srcStride, int32_t x, int32_t y, int32_t width, int32_t height);
/* Unlike the RGB24 form above, this whole-image form takes a width and height, placed between the
   destination and the source arguments. */
void CVL_GetRGBA32FromRGBA64(uint8_t *dst, int32_t dstStride, int32_t width, int32_t height, const uint16_t *src, int32_t srcStride);
/* srcWidth is the row length of the source image and width that of the rectangle: a piece 100
   pixels wide cut from a 640-pixel image passes both 100 and 640. The ignored argument before dst
   still needs a value. */
void CVL_RGBA64RectToRGBA32(const uint16_t *src, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcWidth, int32_t ignored, uint8_t *dst);
void CVL_RGBA64RectToRGBA24(const uint16_t *src, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcWidth, int32_t ignored, uint8_t *dst);
/* The four converters from here share one parameter list with the destination first, and both
   pixel pointers are byte pointers. Two writable buffers given in the wrong order compile silently
   and put the source at risk. There is no stride, so padding cannot be described: 100 x 50 pixels
   take 15,000 bytes as RGB and 20,000 with alpha. */
void CVL_RGBAlphaToRGB(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
void CVL_RGBToRGBAlpha(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
void CVL_RGBToRGBA(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);
void CVL_RGBAToRGB(uint8_t *dst, int32_t width, int32_t height, const uint8_t *src);

/* filling layers and host buffers */
void CVL_Clear(int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_ClearLayer(int32_t layer, int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);
/* This call and CVL_ClearRGBA32 take a stride but no size, whereas CVL_ClearRGBA32Buf takes a
   width and height but no stride. The second form suits blocks whose size is not that of the
   canvas. */
void CVL_ClearRGBA64(uint16_t *buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_ClearRGBA32(uint8_t *buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_ClearRGBA32Buf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b, int32_t a);

/* layer table and current layer */
int32_t CVL_CreateLayer(int32_t layer, int32_t width, int32_t height);
void CVL_DeleteLayer(int32_t layer);
void CVL_SwapLayers(int32_t layerA, int32_t layerB);
void CVL_SetLayer(int32_t layer);
int32_t CVL_GetLayerNum(void);
int32_t CVL_GetLayerCount(void);
/* The blend mode is text here and in CVL_CreatePaintLayer, but an int32_t in CVL_MergePixel and
   CVL_MergeRGBA32Layer. The two kinds cannot be exchanged: a literal 0 passed here would be a null
   pointer, not a mode number. */
void CVL_SetLayerOptions(int32_t layer, int32_t visible, int32_t alphaLocked, int32_t opacity, const char *blendMode);
int32_t CVL_SetTracingMode(int32_t flag);

/* paint layer */
int32_t CVL_CreatePaintLayer(int32_t opacity, int32_t strokeOpacity, const char *blendMode);
void CVL_ClearPaintLayer(void);
/* Has the signature of CVL_ClearPaintLayer but is an export of its own. A host that looks
   functions up by name depends on the exact spelling, so renaming or removing it breaks that host. */
void CVL_ClearPaintLayer_old(void);
void CVL_DeletePaintLayer(void);
void CVL_SetPaintLayerExtents(int32_t left, int32_t top, int32_t right, int32_t bottom);
void CVL_SwapPaintLayer(int32_t layer);
void CVL_BlurPaintLayerAlpha(void);

/* layer alpha and colour utilities */
void CVL_InvertAlpha(int32_t layer);
void CVL_SetLayerAlpha(int32_t layer, int32_t value);
void CVL_NormalizeLayerAlpha(int32_t layer);
void CVL_SetColorAlpha(int32_t r, int32_t g, int32_t b);
void CVL_CreateBlobFromImage(int32_t layer, int32_t mode);
void CVL_InvertAlpha_RGBA32(uint8_t *buffer);
void CVL_SetAlphaFromRGBAImageColor(uint8_t *buffer, int32_t r, int32_t g, int32_t b);
/* Takes the buffer's width and height, while CVL_SetAlphaFromRGBAImageColor above gets a pointer
   without dimensions and so needs an image of the size the engine expects. */
void CVL_SetColorAlphaRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);
void CVL_SetColorRGBABuf(uint8_t *buffer, int32_t width, int32_t height, int32_t r, int32_t g, int32_t b);

/* layer queries */
void CVL_FindDataExtentsLayer(int32_t layer, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
/* Shares its signature with CVL_FindDataExtentsLayer, whose use can be seen in fader() in
   imaging/own_filters_tone.cpp. That caller first sets the four variables to the whole image,
   passes their addresses, cuts the answer to the image, and stops when right < left or bottom <
   top. It treats the edges as inclusive, so right equal to left is still one column. */
void CVL_FindDataExtentsLayerEX(int32_t layer, int32_t *left, int32_t *top, int32_t *right, int32_t *bottom);
int32_t CVL_IsLayerTransparent(int32_t layer);
int32_t CVL_IsSingleColor(int32_t layer);

/* per-pixel blend */
void CVL_MergePixel(uint32_t *dstR, uint32_t *dstG, uint32_t *dstB, uint32_t *dstA, int32_t r, int32_t g, int32_t b, int32_t a, int32_t mode, int32_t opacity, int32_t alphaLock);

/* merging layers */
int32_t CVL_MergeLayer(int32_t layerA, int32_t layerB);
/* Takes a corner plus width and height, and no stride for dst, so the rows of the host's block
   cannot be padded in a way the call would know of. */
int32_t CVL_MergeLayerIntoRect(int32_t layer, uint16_t *dst, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t CVL_MergeLayerInto(int32_t layer, uint16_t *dst);
int32_t CVL_MergeRect(uint16_t *dst, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t CVL_Merge(uint16_t *dst);
int32_t CVL_MergePaintLayer(int32_t layer);
int32_t CVL_MergeRGBA32Layer(const uint8_t *src, int32_t layer, int32_t mode, int32_t opacity);

/* colour sampling */
int32_t CVL_GetRGBAAt(int32_t x, int32_t y, const uint16_t *buffer);
/* The colour comes back in one signed int32_t, which is negative when bit 31 is set.
   Right-shifting a negative value is implementation-defined in C, so convert to uint32_t before
   taking bytes apart. */
int32_t CVL_GetRGBAAtSurface(int32_t x, int32_t y);
int32_t CVL_GetRGBAAtUnderLayer(int32_t x, int32_t y);
int32_t CVL_GetRGBAAtLayer(int32_t x, int32_t y, int32_t layer);
int32_t CVL_GetRGBAAtTrace(int32_t x, int32_t y);
int32_t CVL_GetColorAt(int32_t x, int32_t y, const uint16_t *buffer);
int32_t CVL_GetColorAtMerged(int32_t x, int32_t y);
int32_t CVL_GetColorAtSurface(int32_t x, int32_t y);
int32_t CVL_GetColorAtUnderLayer(int32_t x, int32_t y);
int32_t CVL_GetColorAtLayer(int32_t x, int32_t y, int32_t layer);
int32_t CVL_GetColorAtPaintLayer(int32_t x, int32_t y);
int32_t CVL_GetColorAtTrace(int32_t x, int32_t y);
int32_t CVL_GetColorAtHistory(int32_t x, int32_t y);

/* view rendering */
int32_t CVL_Render(uint8_t *view, int32_t stride, int32_t x, int32_t y, int32_t width, int32_t height);
/* Each colour is one packed int32_t, unlike the separate r, g and b arguments of CVL_SetColor. */
void CVL_SetTransCheckerColor(int32_t color1, int32_t color2);

/* alpha blend mode settings */
void CVL_SetAlphaLayerOpacity(int32_t percent);
/* The parameter is a 32-bit float. A host that binds the library at run time must declare it so;
   declared as double, the argument would arrive with different bits. */
void CVL_SetAlphaLumHighlightStrength(float value);
void CVL_SetAlphaLumHighlightTransparent(float value);
void CVL_CalculateAlphaSmoothLum4Values(void);
/* The four parameters are all named ignored, so no setting travels through them, yet four values
   must be passed to satisfy the prototype. */
void CVL_SetAlphaSmoothLum4Values(int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t ignored4);

/* tool selection */
int32_t CVL_SetTool(float shapeStrength, int32_t gritCellSize, int32_t gritCellThreshold, int32_t gritPixelThreshold, int32_t edgeSoftness, int32_t colorVary, int32_t gritRepeatLength, int32_t blendStrength, int32_t primaryColorStrength, int32_t blendRemix, int32_t ignored1, int32_t invertShape, int32_t ignored2, const char *gritSource, const char *shapeSource, int32_t shapeParameter);

/* brush colour */
int32_t CVL_SetColor(int32_t r, int32_t g, int32_t b);
/* Has the same three int32_t parameters as CVL_SetColor, so the compiler cannot tell an 8-bit
   value from a 16-bit one. The scales differ by 257: brushColour() in imaging/own_filters_pixels.h
   keeps the high byte of the stored colour, which is 255 for 65,535 but 0 for 255. */
int32_t CVL_SetColor16(int32_t r, int32_t g, int32_t b);
/* The twelve values go bank by bank, r, g, b for the first and so on, not channel by channel. They
   share one type, so a value in the wrong place compiles. */
int32_t CVL_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3);

/* blend and mixing settings */
int32_t CVL_SetBlendStrength(int32_t strength);
int32_t CVL_SetBlendPrimaryColorStrength(int32_t strength);
int32_t CVL_SetBlendRemix(int32_t remix);
int32_t CVL_SetMixMode(int32_t mode, int32_t amount);
int32_t CVL_TempDisableBlend(void);
int32_t CVL_SetEraseModeOn(void);
int32_t CVL_DecDrawingLength(void);

/* brush size, opacity and variation */
int32_t CVL_SetSize(int32_t size);
int32_t CVL_SetScaleSize(int32_t size);
int32_t CVL_SetDensity(int32_t density);
int32_t CVL_SetAlpha(int32_t percent);
int32_t CVL_SetColorVary(int32_t amount);
int32_t CVL_SetPixColorVary(int32_t amount);
int32_t CVL_SetPixLumVary(int32_t amount);

/* brush modes and locks */
int32_t CVL_SetAlphaLocked(int32_t locked);
int32_t CVL_SetColorLocked(int32_t locked);
int32_t CVL_SetBlobLocked(int32_t locked);
int32_t CVL_SetAlphaLevel(int32_t level);
int32_t CVL_SetImageBrushMode(int32_t mode);
int32_t CVL_SetSolidBrushMode(int32_t mode);
int32_t CVL_SetShapeBlur(int32_t blur);
int32_t CVL_SetRotateBrushMode(int32_t mode, int32_t degrees);

/* view and canvas settings */
int32_t CVL_SetScale(int32_t scale, float scaleF);
/* Whole-number x and y, while CVL_SetScale above takes its scale both as an int32_t and as a
   float. */
int32_t CVL_SetOffset(int32_t x, int32_t y);
int32_t CVL_SetViewSize(int32_t width, int32_t height);
int32_t CVL_SetAOI(int32_t left, int32_t top, int32_t right, int32_t bottom);
/* The single parameter is named ignored here and in CVL_SetGridSpacing; it remains part of the
   prototype, so callers still supply a number. */
int32_t CVL_SetGrid(int32_t ignored);
int32_t CVL_SetGridSpacing(int32_t ignored);

/* brush tips and paper texture */
void CVL_SetBrushShape(const char *source, int32_t shapeParameter);
void CVL_SetBrushShape_ORIGINAL(const char *source, int32_t shapeParameter);
void CVL_UnloadBrushShape(void);
int32_t CVL_CreateTexture(int32_t layer);
void CVL_DeleteTexture(void);

/* dab drawing */
void CVL_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
void CVL_DrawDabGritMask(int32_t x, int32_t y);

/* blend buffers */
void CVL_SetBlendBufferCount(int32_t count);
/* The block behind the returned pointer stays the engine's. It comes back as void *, so the host
   chooses the element type itself and the compiler cannot check that choice. */
void *CVL_SelectBlendBuffer(int32_t index);
void CVL_ClearBlendBuffer(void);
void CVL_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t high, int32_t low);
void CVL_FilterBlendBuffer(int32_t kind, int32_t level);

/* blend buffer loading, mixing and tinting */
int32_t CVL_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t *src, int32_t strength, int32_t flag);
int32_t CVL_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t strength, int32_t flag);
/* layer comes first here and in CVL_MixBlendBufferLayer, but last in CVL_GetRGBAAtLayer and
   CVL_GetColorAtLayer. The arguments are all int32_t, so a mixed-up order compiles and addresses
   another layer and position. */
int32_t CVL_CopyBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength);
int32_t CVL_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength);
int32_t CVL_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t strength);
int32_t CVL_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t strength);
int32_t CVL_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t strength);
int32_t CVL_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t *src, int32_t strength);
int32_t CVL_MixBlendBufferSurface(int32_t x, int32_t y, int32_t strength);
int32_t CVL_MixBlendBufferLayer(int32_t layer, int32_t x, int32_t y, int32_t strength);
int32_t CVL_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t strength);
int32_t CVL_MixBlendBufferHistory(int32_t x, int32_t y, int32_t strength);
int32_t CVL_MixBlendBufferTrace(int32_t x, int32_t y, int32_t strength);
/* strength is the seventh argument, behind an ignored sixth. Exchanging the two compiles but loses
   the strength. */
int32_t CVL_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t ignored, int32_t strength);

/* image brushes */
int32_t CVL_LoadImageBrush(const char *path);
/* With no stride, the pixels have to lie in unpadded rows: a 64 x 64 brush at four bytes a pixel
   takes 16,384 bytes. */
int32_t CVL_LoadImageBrushFromRGBA32(const uint8_t *pixels, int32_t width, int32_t height);
int32_t CVL_LoadImageBrushArray(const char *path);
int32_t CVL_CopyFromImageBrushArray(float position);
int32_t CVL_FillImageBrush(int32_t r, int32_t g, int32_t b);
int32_t CVL_ColorImageBrush(int32_t r, int32_t g, int32_t b);
int32_t CVL_CopyToImageBrush(void);
int32_t CVL_SizeImageBrush(void);
int32_t CVL_CopyFromImageBrush(int32_t opacity);
int32_t CVL_RotateImageBrush(int32_t angle);
int32_t CVL_CopyFromImageBrushRotate(int32_t opacity);
int32_t CVL_SaveImageBrush(const char *path);

/* tablet input */
int32_t CVL_InitTablet(void *window);
void CVL_SetTabletOrigin(void);
void CVL_CloseTablet(void);
void CVL_ResetTabletPressure(void);
int32_t CVL_ReadTabletPackets(void);
/* This reader and the ones below it take an index and not a packet pointer, so the packets
   themselves stay inside the engine. */
int32_t CVL_ReadTabletPressure(int32_t index);
int32_t CVL_ReadRawTabletPressure(int32_t index);
int32_t CVL_IsPacketInvert(int32_t index);
int32_t CVL_PacketStatus(int32_t index);
int32_t CVL_ReadTabletX(int32_t index);
int32_t CVL_ReadTabletY(int32_t index);

/* splines */
int32_t CVL_CalcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t ignored);
int32_t CVL_GetSplinePointCount(void);
/* CVL_CalcSpline3 has no output pointer, so its points are fetched here one coordinate at a time.
   Use the same index for X and Y, and finish reading before calculating another curve. */
int32_t CVL_GetSplinePointX(int32_t index);
int32_t CVL_GetSplinePointY(int32_t index);

/* selection mask: flags, whole-mask operations and raw exchange */
int32_t CVL_EnableMask(int32_t flag);
int32_t CVL_DisplayMask(int32_t flag);
int32_t CVL_SetMaskMakerOn(void);
int32_t CVL_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t full);
int32_t CVL_InvertMask(void);
int32_t CVL_ClearMask(int32_t c0, int32_t c1, int32_t c2);
/* Writes to a byte buffer with a stride, while CVL_GetMaskData16 below writes 16-bit values
   without one. A buffer sized for this call at one byte a pixel is half of what the other needs. */
int32_t CVL_SaveMask(uint8_t *dst, int32_t stride);
int32_t CVL_LoadMask(const uint8_t *src, int32_t stride, int32_t width, int32_t height);
int32_t CVL_CombineMask(const uint8_t *src, int32_t stride, int32_t flag, int32_t level, const char *mode);
/* Neither a size nor a stride is passed. writeMask() in imaging/own_filters_pixels.h shows the
   plane's layout: one uint16_t a pixel, row after row, holding the selection fraction times 65,535
   with the remainder dropped, so 0.5 is stored as 32,767. */
void CVL_GetMaskData16(uint16_t *dst);
void CVL_SetMaskData16(const uint16_t *src);
int32_t CVL_GetMask64(int32_t x, int32_t y);

/* selection mask and the current layer */
int32_t CVL_CreateImageFromMask(void);
int32_t CVL_CreateAlphaFromMask(int32_t kind);
int32_t CVL_CreateMaskFromImage(void);
int32_t CVL_CreateMaskFromImageLuma(void);
int32_t CVL_CreateMaskFromAlpha(void);

/* selection mask from host images */
int32_t CVL_CreateMaskFromDiff_RGBA32(const uint8_t *imageA, const uint8_t *imageB, int32_t value);
/* None of the calls in this group takes a width, height or stride, so the host's image has to
   match the canvas in size and have unpadded rows. */
int32_t CVL_CreateMaskFromRGBAImageColor(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t strength);
/* The image pointer has the same C type as in the RGBA form above, so the wrong format compiles.
   Read at three bytes a pixel, the second pixel of an RGBA32 image would start at byte 3, the
   first pixel's alpha. */
int32_t CVL_CreateMaskFromRGB24ImageColor(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t strength);
int32_t CVL_CreateMaskFromFloodMask(const uint8_t *map, int32_t strength);
int32_t CVL_CreateMaskFromRGBAImageColorRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
int32_t CVL_CreateMaskFromRGBAImageAlphaRange(const uint8_t *image, int32_t alpha, int32_t tolerance, int32_t strength);
int32_t CVL_CreateMaskFromRGBAImageLuminanceRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
int32_t CVL_CreateMaskFromRGBAImageHueRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, int32_t tolerance, int32_t strength);
/* Takes three tolerances of type double, where the other range calls have a single int32_t
   tolerance; strength remains an int32_t. */
int32_t CVL_CreateMaskFromRGBAImageHSLRange(const uint8_t *image, int32_t r, int32_t g, int32_t b, double hueTolerance, double satTolerance, double lumTolerance, int32_t strength);

/* applying the mask to host images */
int32_t CVL_ApplyMaskToAlphaRect_RGBA32(uint8_t *buffer, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/* applyMaskToSrcAlpha() in imaging/work_buffers.cpp calls this only when the mask is enabled and
   srcBuffer32 has the canvas's present size at four bytes a pixel. The size check belongs to the
   caller because the pointer is passed alone. */
int32_t CVL_ApplyMaskToAlpha_RGBA32(uint8_t *buffer);
int32_t CVL_AdjustRGBA32RectByMaskAndTexture(uint8_t *buffer, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t CVL_AdjustRGBA32ByMaskAndTexture(uint8_t *buffer, int32_t width, int32_t height);
int32_t CVL_ReplaceFromRGBAImageAlphaRange(uint8_t *image, int32_t alpha, int32_t tolerance, int32_t r, int32_t g, int32_t b, int32_t a);
int32_t CVL_SetPixelRGB24(uint8_t *buffer, int32_t stride, int32_t x, int32_t y, int32_t c0, int32_t c1, int32_t c2);

/* alpha pre- and post-filter adjustments */
int32_t CVL_AdjustRGBA32PreFilter(uint8_t *buffer, int32_t width, int32_t height);
int32_t CVL_AdjustRGBA32PostFilter(uint8_t *buffer, int32_t width, int32_t height);
/* The flag stands before the buffer and no size follows it, unlike the filter adjustments around
   it, which take the buffer, width and height. */
int32_t CVL_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t *buffer);
int32_t CVL_AdjustRGBA64PreFilter(uint16_t *buffer, int32_t width, int32_t height);
int32_t CVL_AdjustRGBA64PostFilter(uint16_t *buffer, int32_t width, int32_t height);

/* undo, redo and memory budget */
int32_t CVL_SetUndoLevels(int32_t levels);
int32_t CVL_SetUndoMB(int32_t mb);
int32_t CVL_GetTotalUndoMemory(void);
int32_t CVL_GetCurrentUndoMemory(void);
void CVL_PauseUndo(void);
void CVL_ResumeUndo(void);
int32_t CVL_InvalidateDirtyUndoCanvas(void);
void CVL_SaveUndoBackBuffer(int32_t layer);
void CVL_SaveUndoBuffer(int32_t savePixels, int32_t saveMask);
void CVL_Undo(void);
void CVL_Redo(void);
int32_t CVL_CanUndo(void);
int32_t CVL_CanRedo(void);
int32_t CVL_GetUndoCount(void);
int32_t CVL_GetRedoCount(void);
/* Counts in kilobytes, while CVL_SetUndoMB counts in megabytes: 2 megabytes are 2 there and 2,048
   here. */
void CVL_ReduceUndo(int32_t kilobytes);
void CVL_ClearUndo(void);

/* fade */
int32_t CVL_StartFade(void);
void CVL_UpdateFade(int32_t amount);
void CVL_EndFade(void);

/* imaging toolkit start and stop */
void CVL_IPLInit(void);
/* Starts are not counted. CVL_IPLInit sets one flag, and this call ends MagickWand when the flag
   is set and then clears it, so two starts followed by two exits run MagickWandGenesis twice and
   MagickWandTerminus once. */
void CVL_IPLExit(void);

/* image-processing working buffers */
int32_t CVL_IPLAllocSrcBuffer32(void);
/* These blocks are canvas-sized, as canvasBlockBytes() computes it: a canvas of 640 x 480 needs
   1,228,800 bytes at 32 bits and 921,600 at 24. A block allocated before the canvas changed size
   no longer passes isCurrent(). */
int32_t CVL_IPLAllocDstBuffer32(void);
int32_t CVL_IPLAllocSrcBuffer24(void);
int32_t CVL_IPLAllocDstBuffer24(void);
int32_t CVL_ToolAllocSrcBuffer32(void);
int32_t CVL_ToolAllocDstBuffer32(void);
/* The engine state holds four work buffers, so index runs from 0 to 3. */
int32_t CVL_IPLAllocWrkBuffer(int32_t index);
int32_t CVL_IPLFreeSrcBuffer32(void);
int32_t CVL_IPLFreeDstBuffer32(void);
int32_t CVL_IPLFreeSrcBuffer24(void);
int32_t CVL_IPLFreeDstBuffer24(void);
int32_t CVL_ToolFreeSrcBuffer32(void);
int32_t CVL_ToolFreeDstBuffer32(void);
int32_t CVL_IPLFreeWrkBuffer32(int32_t index);
int32_t CVL_IPLFreeAllWrkBuffer32(void);
/* The pixels arrive without a size. setBufferFromHost() in imaging/work_buffers.cpp reads up to
   canvas width * height * 4 bytes from a host image, so a smaller image would be read past its
   end. */
int32_t CVL_IPLSetSrcBuffer32(const uint8_t *pixels);
int32_t CVL_IPLSetDstBuffer32(const uint8_t *pixels);
int32_t CVL_IPLUpdateSrcBuffer32(void);
int32_t CVL_ApplyMaskToAlpha_IPLSrcRGBA(void);

/* canvas geometry */
void CVL_IPLResize(int32_t newWidth, int32_t newHeight, const char *filterName);
void CVL_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t ignored);
void CVL_IPLResizePage(int32_t newWidth, int32_t newHeight, const char *anchor, int32_t red, int32_t green, int32_t blue);
/* Takes four edges, where CVL_MergeRect takes a corner with width and height. A 100 x 50 area
   starting at (10, 10) is therefore not passed as 10, 10, 100, 50. */
int32_t CVL_IPLCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t CVL_IPLRotateLeft(void);
int32_t CVL_IPLRotateRight(void);
int32_t CVL_IPLFlipHorizontal(void);
int32_t CVL_IPLFlipVertical(void);

/* drawing tools and fonts */
int32_t CVL_ColorRGBA32FromFloodMask(uint8_t *image, const uint8_t *map, int32_t r, int32_t g, int32_t b, int32_t a);
void CVL_IPLFloodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance, const char *mode);
int32_t CVL_IPLRectangle(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacity);
int32_t CVL_IPLEllipse(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t opacity);
int32_t CVL_ChooseFont(void);
int32_t CVL_IPLText(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t ignored1, int32_t ignored2, int32_t ignored3, int32_t ignored4, const char *text, int32_t smooth);
int32_t CVL_ChooseTextBrushFont(void);
void CVL_BuildTextBrushClips(int32_t r, int32_t g, int32_t b, const char *text, const char *folder);
/* Four colours, a count, two points and a type name make eighteen arguments. The prototype demands
   all four colours whatever count is. */
int32_t CVL_IPLGradient(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3, int32_t r4, int32_t g4, int32_t b4, int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char *type);
/* Returns nothing, while CVL_IPLMaskRectangle returns an int32_t with the same parameter list. A
   host that binds both at run time needs two function types. */
void CVL_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert, const char *mode);
int32_t CVL_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert, const char *mode);
void CVL_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strength, const char *mode);
void CVL_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a, int32_t applyMask);

/* named effects */
int32_t CVL_IPLImageProcess(int32_t reserved, const char *effectName, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2, int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6, int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6, int32_t red, int32_t green, int32_t blue, const char *path);

/* tone and colour helpers */
void CVL_ProcessBuffer_HSLAdjust(uint8_t *pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t lightness);
/* pixels is not const, and there is no separate destination, so a host that still needs the
   unadjusted image has to copy it before the call. */
void CVL_ProcessBuffer_HSVAdjust(uint8_t *pixels, int32_t width, int32_t height, int32_t hue, int32_t saturation, int32_t value);
int32_t CVL_IPLPhotoPop(int32_t amount, double saturation, int32_t flag);
/* The palette's size is not passed, so the host must provide room for as many entries as it asks
   for in colors. */
int32_t CVL_CreatePalFromRGB(const uint8_t *pixels, int32_t width, int32_t height, int32_t colors, uint8_t *palette);

/* blur helper */
void CVL_BlurMoreBufferRGB24(uint8_t *pixels, int32_t width, int32_t height, int32_t amount, int32_t strength);

/* distortion helpers */
void CVL_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t applyMask);
void CVL_IPLDisplacementBumpRGBA(const uint8_t *bump, double strength, int32_t color);

/* texture displacement and filter plug-ins */
int32_t CVL_IPLDisplacementBumpISLFile(const char *path, double strength, int32_t randomOffset, int32_t color);
int32_t CVL_PhotoshopPluginScan(const char *folder);
/* Takes no argument, so the position in the list of names is kept by the engine. Two loops running
   in turn would share that position. */
const char *CVL_PhotoshopPluginNextName(void);

/* Lua filter scripts */
void CVL_LuaFilterRun(const char *path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2, int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6, int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3, int32_t flagVal4, int32_t flagVal5, int32_t flagVal6);

/* image files: reading into the incoming-image buffer */
int32_t CVL_ReadFromFile(const char *path);
int32_t CVL_ReadFromFileRAW(const char *path);
int32_t CVL_ImportFromFile(const char *path);
int32_t CVL_ReadFromFileRAW_OLD(const char *path);
/* Ask for the width and height before fetching pixels, because CVL_GetNewRGBA32 takes a
   destination without a size. An incoming image of 800 x 600 needs 1,920,000 bytes there. */
int32_t CVL_GetNewRGBAWidth(void);
int32_t CVL_GetNewRGBAHeight(void);
int32_t CVL_IsNewRGBA32Transparent(void);
int32_t CVL_SetInNewRGBA(void);
void CVL_GetNewRGBA32(uint8_t *dst);
int32_t CVL_GetNewRGBA24(uint8_t *dst);
/* The bytes go out as blue, green, red, and the stride lets rows be padded. Windows bitmaps align
   rows to four bytes, so a row of 5 pixels has 15 bytes of data and a stride of 16. */
void CVL_GetNewBGR24(uint8_t *dst, int32_t stride);
void CVL_GetResizedNewRGBA24(uint8_t *dst, int32_t width2, int32_t height2);
void CVL_DeleteNewRGBA(void);

/* image files: reading into host buffers */
int32_t CVL_ReadFromFileRGB24(uint8_t *dst, int32_t width, int32_t height, const char *path);
int32_t CVL_ReadFromFileRGBA32(uint8_t *dst, int32_t width, int32_t height, const char *path);

/* image files: writing */
int32_t CVL_WriteToFileRGB24(const uint8_t *pixels, int32_t width, int32_t height, const char *path, const char *ext, int32_t dpi);
/* The parameter types are those of CVL_WriteToFileRGB24, so a buffer of the wrong depth compiles.
   For 100 x 100 pixels an RGB24 buffer holds 30,000 bytes where this call needs 40,000. */
int32_t CVL_WriteToFileRGBA32(const uint8_t *pixels, int32_t width, int32_t height, const char *path, const char *ext, int32_t dpi);
int32_t CVL_SavePageToFileRGB24(const char *path, const char *ext, int32_t dpi);
int32_t CVL_SavePageToFileRGB32(const char *path, const char *ext, int32_t dpi);

/* image file queries, thumbnails and web pictures */
int32_t CVL_GetDPIFromFile(const char *path);
int32_t CVL_GetWidthFromPNG(const char *path);
int32_t CVL_GetHeightFromPNG(const char *path);
int32_t CVL_MakeThumbnail(const char *srcPath, const char *dstPath, int32_t size);
int32_t CVL_MakeWebPic(const char *srcPath, const char *dstPath, int32_t maxWidth, int32_t maxHeight);

/* clipboard */
void CVL_ToClipboard(int32_t applyMask);
void CVL_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/* Takes a corner with width and height, while CVL_ToClipboardRect above takes two corners. pixels
   is not const, so the host should not count on its buffer coming back unchanged. */
void CVL_RGBA32ToClipboardRect(uint8_t *pixels, int32_t x, int32_t y, int32_t width, int32_t height, int32_t applyMask);
int32_t CVL_FromClipboard(void);
int32_t CVL_FromClipboardInto(int32_t x, int32_t y, int32_t centre);
int32_t CVL_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centre, int32_t smooth, int32_t blendMode, int32_t paintLayer, int32_t applyMask);
void CVL_ClearClipEX2Cache(void);
int32_t CVL_FromClipboardWarpSize(int32_t x, int32_t y, int32_t width, int32_t height, int32_t smooth, int32_t blendMode, int32_t paintLayer, int32_t applyMask);
void CVL_ClipboardFlip(int32_t direction);
int32_t CVL_FromClipboardToFile(const char *path, const char *ext, int32_t dpi);
int32_t CVL_ToClipboardFromFile(const char *path);
void CVL_FromClipboardToImageBrush(int32_t size);
void CVL_FromClipboardToImageBrushFile(const char *path, int32_t size);
void CVL_FromClipboardToShapeFile(const char *path, int32_t size, int32_t angle);

/* screen capture and scanner */
int32_t CVL_ScreenCapture(void);
int32_t CVL_ScreenCaptureInto(void);
int32_t CVL_IsTwain(void);
int32_t CVL_TwainSelectSource(void);
int32_t CVL_TwainAcquire(void);

/* AVI and animated GIF export */
int32_t CVL_CreateAVI(const char *path, int32_t duration);
/* Neither the write calls nor CVL_CloseAVI takes a handle, so the open film is state inside the
   engine, and a host has no way to name one of two films. */
void CVL_WriteAVI(const char *path);
void CVL_WriteAVI_RGB24(const uint8_t *pixels, int32_t width, int32_t height);
int32_t CVL_CloseAVI(void);
/* The palette is handed over once at creation; CVL_WriteGIF_RGB24 takes none. As with AVI, no
   handle links the calls. */
int32_t CVL_CreateGIF(const char *path, int32_t delay, const uint8_t *palette);
void CVL_WriteGIF_RGB24(const uint8_t *pixels, int32_t width, int32_t height);
int32_t CVL_CloseGIF(void);

/* PDF documents */
int32_t CVL_I2PDF_Reset(void);
/* No document handle is passed, so images added by successive calls gather in the engine until a
   make call, which names just the output path. */
int32_t CVL_I2PDF_AddImage(const char *path);
int32_t CVL_I2PDF_MakePDF(const char *path);
int32_t CVL_I2PDF_MakePDFSlideshow(const char *path);

/* run-length lines and packed layers */
int32_t CVL_RLECompressRGBA64ToRGBA32(const uint16_t *src, uint8_t *dst, int32_t count);
int32_t CVL_RLEUncompressRGBA32ToRGBA64(const uint8_t *src, uint16_t *dst, int32_t count);
/* The capacity of dst is not passed. Run-length data can grow when neighbouring values differ, so
   size the block for the worst case, not for an expected saving. */
int32_t CVL_RLECompressG16ToG8(const uint16_t *src, uint8_t *dst, int32_t count);
int32_t CVL_RLEUncompressG8ToG16(const uint8_t *src, uint16_t *dst, int32_t count);
int32_t CVL_GetRGBA32LayerLineRLE(uint8_t *dst, int32_t layer, int32_t row);
void CVL_PutRGBA32LayerLineRLE(const uint8_t *src, int32_t layer, int32_t row);
int32_t CVL_GetMaskLineRLE(uint8_t *dst, int32_t row);
void CVL_PutMaskLineRLE(const uint8_t *src, int32_t row);
/* Takes the capacity of dst, which the line packers above do not. The second argument is ignored
   but still has to be given. */
int32_t CVL_GetRGBA32LayerCompressed(uint8_t *dst, int32_t ignored, int32_t capacity, int32_t layer, int32_t level);
/* length tells where the packed data ends, since the pointer cannot; pass the number of packed
   bytes, not the capacity of the block they were written to. */
void CVL_LoadRGBA32LayerCompressed(const uint8_t *src, int32_t ignored, int32_t length, int32_t layer);

#ifdef __cplusplus
}
#endif

#endif /* CORVLIB_H */
