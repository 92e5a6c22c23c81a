// The font dialog. There is no dialog to show on this platform: the model
// answers at once with the choice the host (or a test) has set, and without
// one with the system's default sans at the default size. It never blocks.
#pragma once
#include <cstdint>

namespace cvl::platform {

// Extended error codes of the common dialogs.
enum : uint32_t {
    kDlgNoError = 0,
    kDlgInitialization = 2,
    kDlgLoadStrFailure = 5,
    kDlgFindResFailure = 6,
    kDlgLoadResFailure = 7,
    kDlgLockResFailure = 8,
    kDlgMemAllocFailure = 9,
    kDlgMemLockFailure = 10,
    kFontNoFonts = 0x2001,
    kFontMaxLessThanMin = 0x2002,
    kDlgDialogFailure = 0xFFFF,
};

// Dialog flags: offer screen fonts; start from the record given.
constexpr uint32_t kFontScreenFonts = 0x01, kFontStartFromRecord = 0x40;

// What the user picks: face name (up to 31 bytes), height in pixels as in the
// logical-font record, weight 100..900 and italic.
struct FontDialogChoice {
    char faceName[32] = {};
    int32_t height = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
};

// The height the default answer carries: characters of 16 pixels.
constexpr int32_t kDefaultDialogHeight = -16;

// The model's answer from now on: this font, or a cancel; forgetting both
// brings back the default answer.
void setFontDialogChoice(const FontDialogChoice& choice);
void setFontDialogCancel(bool cancel);
// The next opening (one only) fails with this extended error code.
void setFontDialogFailure(uint32_t code);
void resetFontDialog();

// Opens the dialog on the 60-byte logical-font record. On a choice the record
// is rewritten (face, height, weight, italic; the other fields zero) and 1
// returned. 0 when cancelled (extended error 0) or failed (its code, for
// instance kFontNoFonts when the chosen face is not installed); the record
// is then left as it was. Without a set choice the answer is the record's
// own font when `flags` asks to start from it and it names a face, else the
// default sans.
int32_t chooseFont(void* owner, uint8_t* record, uint32_t flags);
// The extended error of the last opening.
uint32_t fontDialogError();

// True when a font of that family is installed (names compared as the font
// system does, without regard to case).
bool fontFamilyInstalled(const char* family);

}  // namespace cvl::platform
