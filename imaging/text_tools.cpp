// Text: the two font dialogs, text drawn into the current layer, and the
// text brush's clip images, one PNG file per character.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "platform/font_dialog.h"
#include "toolkit/codecs.h"
#include "toolkit/text.h"

namespace cvl {

namespace {

// Lets the user pick fonts and renders text with them, either into the current layer or into PNG
// clips for the text brush. chooseToolFont edits one of two font records in the engine state;
// drawText later reads the tool's record and buildTextBrushClips the brush's. Both renderers go
// through tk::drawText, and smoothed text and clips are wrapped in the same pre-filter and
// post-filter calls. Dialog failures are turned into messages through the table, while clip
// failures are thrown.
struct DialogMessage {
    uint32_t code;
    const char* text;
};

const DialogMessage kDialogMessages[] = {
    {platform::kDlgInitialization, "Font Err: CDERR_INITIALIZATION"},
    {platform::kDlgLoadStrFailure, "Font Err: CDERR_LOADSTRFAILURE"},
    {platform::kDlgFindResFailure, "Font Err: CDERR_FINDRESFAILURE"},
    {platform::kDlgLoadResFailure, "Font Err: CDERR_LOADRESFAILURE"},
    {platform::kDlgLockResFailure, "Font Err: CDERR_LOCKRESFAILURE"},
    {platform::kDlgMemAllocFailure, "Font Err: CDERR_MEMALLOCFAILURE"},
    {platform::kDlgMemLockFailure, "Font Err: CDERR_MEMLOCKFAILURE"},
    {platform::kFontNoFonts, "Font Err: CFERR_NOFONTS"},
    {platform::kFontMaxLessThanMin, "Font Err: CFERR_MAXLESSTHANMIN"},
    {platform::kDlgDialogFailure, "Font Err: CDERR_DIALOGFAILURE"},
};

const char* dialogMessage(uint32_t code) {
    for (const DialogMessage& m : kDialogMessages)
        if (m.code == code) return m.text;
    return "Font Err: Other Error";
}

// The dialog works on raw bytes, so it is given the engine's own record and not a copy.
uint8_t* recordBytes(tk::FontRecord& f) { return reinterpret_cast<uint8_t*>(&f); }

// The clip file for character i of the text: "clip<i>.png" in the folder.
std::string clipPath(const std::string& folder, int32_t i) {
    // Folder "a" and i = 0 give "a/clip0.png"; an empty folder gets no slash, which leaves the
    // path relative.
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    char name[32];
    std::snprintf(name, sizeof name, "clip%d.png", i);
    return path + name;
}

// Writes an RGBA32 block as an 8-bit RGBA PNG at 3937 pixels per metre:
// into a temporary file beside the target, renamed over it once complete, so
// a failed write never leaves a damaged clip.
bool writeClip(const std::string& path, const uint8_t* block, int32_t w, int32_t h) {
    tk::Dest dest = tk::openFileDest(path.c_str());
    if (!dest) return false;
    // 3937 pixels per metre times 0.0254 is 100 pixels per inch.
    const tk::Resolution res{3937, 3937, 1};
    if (tk::writePNG(dest.get(), block, w, h, int64_t{w} * 4, 4, &res) == 0) {
        dest.abandon();
        return false;
    }
    // Success is reported only if closing works too, since the file is not in place before that.
    return tk::closeDest(dest);
}

}  // namespace

// Opens the dialog on the text tool's font when which is 0, and on the text brush's font for any
// other value. Returns the dialog's own result, 0 when nothing was chosen.
int32_t chooseToolFont(int32_t which) {
    ImagingState& im = engine().imaging;
    tk::FontRecord& record = which == 0 ? im.textFont : im.textBrushFont;
    void* owner = engine().core.hostWindow;
    const int32_t chosen = platform::chooseFont(owner, recordBytes(record),
                                                platform::kFontScreenFonts | platform::kFontStartFromRecord);
    if (chosen) return chosen;
    const uint32_t code = platform::fontDialogError();
    // A zero result without an error code means the user dismissed the dialog, so the stored font
    // is kept.
    if (code == platform::kDlgNoError) return 0;
    setLastError(dialogMessage(code));
    // The second attempt starts from a blank record and without the start-from-record flag, so the
    // stored font cannot make it fail again. The former font is gone even if this dialog returns
    // 0.
    record = tk::FontRecord{};
    return platform::chooseFont(owner, recordBytes(record), platform::kFontScreenFonts);
}

int32_t drawText(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, const char* text, int32_t smooth) {
    ImagingState& im = engine().imaging;
    if (!im.srcBuffer32.bytes) return CVL_InvalidateDirtyUndoCanvas();
    const CoreState& core = engine().core;
    const int32_t W = core.canvasWidth, H = core.canvasHeight;
    const uint32_t colour = packRLow(r, g, b, 255);
    const int32_t rect[4] = {x, y, W, H};
    // The source buffer is refreshed before the size check, so the text lands on up-to-date
    // pixels.
    CVL_IPLUpdateSrcBuffer32();
    if (isCurrent(im.srcBuffer32, 4) && text) {
        uint8_t* src = im.srcBuffer32.bytes;
        // Only the low byte counts: 256 selects the plain branch, 255 the smooth one.
        if (smooth & 0xFF) {
            CVL_SetColorAlphaRGBABuf(src, W, H, 0, 0, 0);
            // The pre-filter must come before the text and the post-filter after it, on the same
            // buffer and size.
            CVL_AdjustRGBA32PreFilter(src, W, H);
            tk::drawText(src, W, H, W * 4, text, im.textFont, 4, rect, 0, 0, colour);
            CVL_AdjustRGBA32PostFilter(src, W, H);
        } else {
            tk::drawText(src, W, H, W * 4, text, im.textFont, 1, rect, 0, 0, colour);
        }
        CVL_LoadRGBA32(src, W * 4, 1);
    }
    return CVL_InvalidateDirtyUndoCanvas();
}

// Writes one clip per character of the text, numbered from 0. Null or empty text does nothing, but
// a null folder throws, as does a failed measurement or write.
void buildTextBrushClips(int32_t r, int32_t g, int32_t b, const char* text, const char* folder) {
    if (!text || !*text) return;
    if (!folder) throw std::invalid_argument("no clip folder");
    const tk::FontRecord& font = engine().imaging.textBrushFont;
    const CoreState& core = engine().core;
    const int32_t area[4] = {0, 0, core.canvasWidth, core.canvasHeight};
    int32_t lineWidth = 0, h = 0;
    // The height is measured once, on "W", and used for every clip, so all clips are equally tall
    // and only their widths differ.
    if (!tk::textLineSize("W", font, area, 0, 0, &lineWidth, &h)) throw std::runtime_error("no font");
    const uint32_t colour = packRLow(r, g, b, 255);
    int32_t i = 0;
    // i counts characters while p moves by bytes, so a character of several bytes still takes just
    // one file number.
    for (const char* p = text; *p; ++i) {
        const int32_t len = tk::nextCharacterLength(p);
        const std::string character(p, static_cast<size_t>(len));
        p += len;
        int32_t w = 0, unusedHeight = 0;
        if (!tk::textLineSize(character.c_str(), font, area, 0, 0, &w, &unusedHeight))
            throw std::runtime_error("no font");
        // A character measured at zero width still gets one pixel column, because a PNG cannot
        // have zero width.
        w = std::max(w, 1);
        // The block starts fully transparent; 10 by 20 pixels take 800 bytes.
        std::vector<uint8_t> block(static_cast<size_t>(w) * h * 4, 0);
        const int32_t rect[4] = {0, 0, w, h};
        CVL_AdjustRGBA32PreFilter(block.data(), w, h);
        tk::drawText(block.data(), w, h, w * 4, character.c_str(), font, 4, rect, 0, 0, colour);
        CVL_AdjustRGBA32PostFilter(block.data(), w, h);
        // The first failed write ends the build, and clips written before it stay in the folder.
        if (!writeClip(clipPath(folder, i), block.data(), w, h)) throw std::runtime_error("clip not written");
    }
}

}  // namespace cvl
