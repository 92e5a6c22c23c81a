// The font dialog model and the installed-font query behind it.
#include "platform/font_dialog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace cvl::platform {

namespace {

// Byte offsets of the fields of the logical-font record.
constexpr size_t kRecordSize = 60, kHeightAt = 0, kWeightAt = 16, kItalicAt = 20, kFaceAt = 28, kFaceSize = 32;

// The model's own settings: the part of the operating system it stands in for.
struct Model {
    std::mutex lock;
    bool haveChoice = false, cancel = false;
    FontDialogChoice choice;
    uint32_t failOnce = 0;
    uint32_t lastError = 0;
};

Model& model() {
    static Model* m = new Model();
    return *m;
}

// The family fontconfig gives for the generic sans ("" when none).
std::string defaultSans() {
    std::string out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pat) return out;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            out = reinterpret_cast<const char*>(family);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}

std::string faceIn(const uint8_t* record) {
    const char* face = reinterpret_cast<const char*>(record + kFaceAt);
    return std::string(face, strnlen(face, kFaceSize));
}

void write(uint8_t* record, const std::string& face, int32_t height, int32_t weight, uint8_t italic) {
    std::memset(record, 0, kRecordSize);
    std::memcpy(record + kHeightAt, &height, 4);
    std::memcpy(record + kWeightAt, &weight, 4);
    record[kItalicAt] = italic;
    std::memcpy(record + kFaceAt, face.data(), std::min(face.size(), kFaceSize - 1));
}

}  // namespace

void setFontDialogChoice(const FontDialogChoice& choice) {
    std::lock_guard<std::mutex> g(model().lock);
    model().choice = choice;
    model().choice.faceName[sizeof choice.faceName - 1] = 0;
    model().haveChoice = true;
}

void setFontDialogCancel(bool cancel) {
    std::lock_guard<std::mutex> g(model().lock);
    model().cancel = cancel;
}

void setFontDialogFailure(uint32_t code) {
    std::lock_guard<std::mutex> g(model().lock);
    model().failOnce = code;
}

void resetFontDialog() {
    std::lock_guard<std::mutex> g(model().lock);
    Model& m = model();
    m.haveChoice = m.cancel = false;
    m.choice = FontDialogChoice{};
    m.failOnce = 0;
    m.lastError = 0;
}

bool fontFamilyInstalled(const char* family) {
    if (!family || !*family) return false;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = os ? FcFontList(nullptr, pat, os) : nullptr;
    const bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

int32_t chooseFont(void* /*owner*/, uint8_t* record, uint32_t flags) {
    Model& m = model();
    std::unique_lock<std::mutex> g(m.lock);
    auto fail = [&](uint32_t code) {
        m.lastError = code;
        return 0;
    };
    if (!record) return fail(kDlgInitialization);
    if (m.failOnce) {
        const uint32_t code = m.failOnce;
        m.failOnce = 0;
        return fail(code);
    }
    if (m.cancel) return fail(kDlgNoError);
    std::string face;
    int32_t height = kDefaultDialogHeight, weight = 400;
    uint8_t italic = 0;
    if (m.haveChoice) {
        face = m.choice.faceName;
        height = m.choice.height;
        weight = m.choice.weight;
        italic = m.choice.italic ? 1 : 0;
    } else if ((flags & kFontStartFromRecord) && !faceIn(record).empty()) {
        face = faceIn(record);
        std::memcpy(&height, record + kHeightAt, 4);
        std::memcpy(&weight, record + kWeightAt, 4);
        italic = record[kItalicAt] ? 1 : 0;
    }
    g.unlock();
    if (face.empty()) face = defaultSans();
    if (face.empty() || !fontFamilyInstalled(face.c_str())) {
        g.lock();
        return fail(kFontNoFonts);
    }
    write(record, face, height, weight, italic);
    g.lock();
    m.lastError = kDlgNoError;
    return 1;
}

uint32_t fontDialogError() {
    std::lock_guard<std::mutex> g(model().lock);
    return model().lastError;
}

}  // namespace cvl::platform
