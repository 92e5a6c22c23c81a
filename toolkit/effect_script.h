// The effect-script runner: chains of numbered effects run on a 4-byte image,
// and script files (a small text format, docs/effect-scripts.md) that generate
// an image of their own size and then run a chain on it.
//
// A session is an object of its own; nothing is shared between sessions and
// no engine state is kept. Script output and chain images are 4 bytes per
// pixel; the generators write B, G, R, A like the images the chains work on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cvl::tk {

class EffectScript {
public:
    // Appends `count` entries of effect `number` to the chain. False (and
    // nothing added) for an effect number the runner does not know.
    bool addEffect(int32_t number, int32_t count);
    // Sets parameter `index` (0..19) of chain entry `effect`; ignored when
    // either is out of range.
    void setEffectValue(int32_t effect, int32_t index, int32_t value);
    // Runs the chain in place on a width x height image of 4 bytes per pixel
    // (rows packed). Nonzero on success.
    int32_t executeOnImage(uint8_t* pixels, int32_t width, int32_t height) const;

    // Loads a script file. False when the file is missing or not a script;
    // the session then holds no script.
    bool loadFromFile(const char* path);
    // The loaded script's output size (0 without a script).
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Runs the loaded script's generators and chain into `out`
    // (width() x height() x 4 bytes, B, G, R, A). Nonzero on success.
    int32_t execute(uint8_t* out) const;
    // Empties the session.
    void finish();

    static constexpr int kValues = 20;

private:
    struct Effect {
        int32_t number = 0;
        int32_t values[kValues] = {};
    };
    struct Generator {
        std::string kind;
        std::vector<int32_t> args;
    };
    std::vector<Effect> chain_;
    std::vector<Generator> generators_;
    int32_t width_ = 0, height_ = 0;
};

// Reads only the header of a script file: its output width and height.
bool readScriptHeader(const char* path, int32_t* width, int32_t* height);

// The one rotation of the runner (effect 51), also used directly: turns a
// 4-byte image in place by `degrees` about its centre, keeping its size;
// positions that come from outside the image become 0 in every byte.
int32_t rotateImage(uint8_t* pixels, int32_t width, int32_t height, double degrees);

}  // namespace cvl::tk
