// The effect-script runner: effect chains and script files.
#include "toolkit/effect_script.h"
#include "toolkit/rank.h"
#include "toolkit/effect_script_effects.h"
#include "toolkit/effect_script_generators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cvl::tk {

namespace {

// Builds an image from a text script, or alters a given one in place, on 4-byte pixels.
// loadFromFile checks the header and collects generators and effects; execute clears the output,
// runs the generators in file order and passes the result to executeOnImage, which applies the
// chain in order. addEffect and setEffectValue fill the same chain from code. Effect numbers are
// checked against kEffects and generators against kGenerators on entry, and the running code
// relies on that.
constexpr const char* kMagic = "effect-script";

// One numbered effect: runs on a 4-byte image in place with its values.
using EffectFn = int32_t (*)(uint8_t*, int32_t, int32_t, const int32_t*);

// 51: turn by value 3 (degrees) about the centre; value 4 is the scale in
// percent (100, or 0, keeps the size).
int32_t effectRotate(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double scale = v[4] > 0 ? v[4] / 100.0 : 1.0;
    if (scale == 1.0) return rotateImage(px, w, h, v[3]);
    // Scaling about the centre: sample the turned image at scaled positions.
    std::vector<uint8_t> turned(px, px + static_cast<size_t>(w) * h * 4);
    // The turn happens in a copy, because the loop below overwrites px while it still reads turned
    // pixels.
    if (!rotateImage(turned.data(), w, h, v[3])) return 0;
    const double cx = w * 0.5, cy = h * 0.5;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Maps a pixel centre back to the source pixel it falls in: at width 4 and scale 2, x
            // = 0 gives (0.5 - 2) / 2 + 2 = 1.25, so column 1.
            const int32_t sx = static_cast<int32_t>(std::floor((x + 0.5 - cx) / scale + cx));
            const int32_t sy = static_cast<int32_t>(std::floor((y + 0.5 - cy) / scale + cy));
            uint8_t* d = px + (static_cast<size_t>(y) * w + x) * 4;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                std::memset(d, 0, 4);
            else
                std::memcpy(d, turned.data() + (static_cast<size_t>(sy) * w + sx) * 4, 4);
        }
    return 1;
}

// 25 and 26: the largest / smallest byte of each colour channel in a square
// of radius value 3 (at least 1), alpha kept; O(1) per pixel in the radius.
template <bool Max>
int32_t effectRank(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const int32_t r = std::max(1, v[3]);
    const View img = packed(px, w, h, 4);
    return (Max ? maxFilter(img, img, r, 7) : minFilter(img, img, r, 7)) ? 1 : 0;
}

struct EffectEntry {
    int32_t number;
    EffectFn fn;
};
constexpr EffectEntry kEffects[] = {
    {6, effects::mirrorTiles},  {13, effects::boxBlur}, {16, effects::twirl},
    {19, effects::edges},       {23, effects::emboss},  {25, effectRank<true>},
    {26, effectRank<false>},    {27, effects::bump},    {28, effects::colorize},
    {49, effects::offset},      {51, effectRotate},     {54, effects::zoom},
    // The generators.
    {1, generators::lines},       {2, generators::circles},   {3, generators::rectangles},
    {4, generators::splines},     {5, generators::plasma},    {11, generators::perlin},
    {20, generators::blobs},      {21, generators::noise},    {24, generators::sinePlasma},
    {37, generators::worms},      {42, generators::pattern},  {43, generators::points},
    {55, generators::fractalPlasma}, {58, generators::trees}, {59, generators::fibers},
};

EffectFn findEffect(int32_t number) {
    for (const auto& e : kEffects)
        if (e.number == number) return e.fn;
    return nullptr;
}

// Generators: each writes the whole image (B, G, R, A bytes).
void putBGRA(uint8_t* d, int32_t r, int32_t g, int32_t b, int32_t a) {
    // Clamped before the cast, which would otherwise wrap 300 to 44.
    d[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    d[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    d[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    d[3] = static_cast<uint8_t>(std::clamp(a, 0, 255));
}

struct GeneratorEntry {
    const char* name;
    size_t args;
};
constexpr GeneratorEntry kGenerators[] = {
    {"fill", 4},      // r g b a
    {"noise", 3},     // seed low high: grey noise, opaque
    {"gradient", 7},  // direction(0 = left to right, 1 = top to bottom) r0 g0 b0 r1 g1 b1
    {"checker", 7},   // cell r0 g0 b0 r1 g1 b1
};

bool knownGenerator(const std::string& name, size_t args) {
    for (const auto& g : kGenerators)
        if (name == g.name) return args == g.args;
    return false;
}

void runGenerator(const std::string& kind, const std::vector<int32_t>& a, uint8_t* out, int32_t w,
                  int32_t h) {
    uint32_t state = static_cast<uint32_t>(kind == "noise" ? a[0] : 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* d = out + (static_cast<size_t>(y) * w + x) * 4;
            if (kind == "fill") {
                putBGRA(d, a[0], a[1], a[2], a[3]);
            } else if (kind == "noise") {
                state = state * 1664525u + 1013904223u;
                // In 64 bits: a script's bounds may be any integers.
                const int64_t lo = std::min(a[1], a[2]), hi = std::max(a[1], a[2]);
                const int64_t v = lo + int64_t((state >> 8) % uint64_t(hi - lo + 1));
                const int32_t grey = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
                putBGRA(d, grey, grey, grey, 255);
            } else if (kind == "gradient") {
                const int32_t span = a[0] ? h : w, pos = a[0] ? y : x;
                const int32_t t = span > 1 ? pos * 256 / (span - 1) : 0;
                auto mix = [&](int64_t p, int64_t q) {
                    return static_cast<int32_t>(std::clamp<int64_t>((p * (256 - t) + q * t) >> 8, INT32_MIN, INT32_MAX));
                };
                putBGRA(d, mix(a[1], a[4]), mix(a[2], a[5]), mix(a[3], a[6]), 255);
            } else if (kind == "checker") {
                const int32_t cell = std::max(1, a[0]);
                const bool odd = ((x / cell) + (y / cell)) & 1;
                putBGRA(d, odd ? a[4] : a[1], odd ? a[5] : a[2], odd ? a[6] : a[3], 255);
            }
        }
}

// Splits a line into words, dropping a comment that starts with '#'.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool toInt(const std::string& s, int32_t* v) {
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    // Characters left after the digits fail, so 12px is no number. The empty string needs its own
    // test, because strtol then stops at the terminator and *end is zero.
    if (!end || *end || s.empty() || n < INT32_MIN || n > INT32_MAX) return false;
    *v = static_cast<int32_t>(n);
    return true;
}

constexpr int32_t kMaxSide = 10000;

// Reads the magic line and the size line.
bool readHeader(std::istream& in, int32_t* w, int32_t* h) {
    std::string line;
    std::vector<std::string> t;
    while (t.empty() && std::getline(in, line)) t = words(line);
    // The loop above skips blank and comment lines; at the end of the file t is still empty and
    // fails here.
    if (t.size() != 2 || t[0] != kMagic || t[1] != "1") return false;
    t.clear();
    while (t.empty() && std::getline(in, line)) t = words(line);
    if (t.size() != 3 || t[0] != "size" || !toInt(t[1], w) || !toInt(t[2], h)) return false;
    // The outputs may already hold rejected values when this is false, so use them only on
    // success.
    return *w >= 1 && *h >= 1 && *w <= kMaxSide && *h <= kMaxSide;
}

}  // namespace

bool EffectScript::addEffect(int32_t number, int32_t count) {
    if (!findEffect(number) || count < 1 || count > 64) return false;
    for (int32_t i = 0; i < count; ++i) {
        Effect e;
        e.number = number;
        if (number == 51) e.values[4] = 100;
        chain_.push_back(e);
    }
    return true;
}

void EffectScript::setEffectValue(int32_t effect, int32_t index, int32_t value) {
    if (effect < 0 || effect >= static_cast<int32_t>(chain_.size()) || index < 0 || index >= kValues)
        return;
    chain_[effect].values[index] = value;
}

int32_t EffectScript::executeOnImage(uint8_t* pixels, int32_t width, int32_t height) const {
    if (!pixels || width < 1 || height < 1 || chain_.empty()) return 0;
    // The effects share one buffer, so a failure midway leaves the earlier ones applied. The
    // lookup isn't tested for null, which relies on addEffect and loadFromFile storing known
    // numbers only.
    for (const Effect& e : chain_)
        if (!findEffect(e.number)(pixels, width, height, e.values)) return 0;
    return 1;
}

bool EffectScript::loadFromFile(const char* path) {
    // The old script is dropped first and the new one stored only after the last line has parsed,
    // so a failed load leaves an empty script.
    finish();
    if (!path || !*path) return false;
    std::ifstream in(path);
    if (!in) return false;
    int32_t w = 0, h = 0;
    if (!readHeader(in, &w, &h)) return false;
    std::vector<Generator> gens;
    std::vector<Effect> chain;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> t = words(line);
        if (t.empty()) continue;
        if (t[0] == "effect") {
            Effect e;
            if (t.size() < 2 || !toInt(t[1], &e.number) || !findEffect(e.number)) return false;
            if (e.number == 51) e.values[4] = 100;
            for (size_t i = 2; i < t.size(); ++i) {
                // A setting reads index=value, such as 3=45; if an index is repeated, the last
                // value wins.
                const size_t eq = t[i].find('=');
                int32_t idx = 0, val = 0;
                if (eq == std::string::npos || !toInt(t[i].substr(0, eq), &idx) ||
                    !toInt(t[i].substr(eq + 1), &val) || idx < 0 || idx >= kValues)
                    return false;
                e.values[idx] = val;
            }
            chain.push_back(e);
        } else {
            // A first word other than effect is taken as a generator name, so a misspelt keyword
            // fails in knownGenerator.
            Generator g{t[0], {}};
            for (size_t i = 1; i < t.size(); ++i) {
                int32_t v = 0;
                if (!toInt(t[i], &v)) return false;
                g.args.push_back(v);
            }
            if (!knownGenerator(g.kind, g.args.size())) return false;
            gens.push_back(std::move(g));
        }
    }
    width_ = w;
    height_ = h;
    generators_ = std::move(gens);
    chain_ = std::move(chain);
    return true;
}

int32_t EffectScript::execute(uint8_t* out) const {
    if (!out || width_ < 1 || height_ < 1) return 0;
    std::memset(out, 0, static_cast<size_t>(width_) * height_ * 4);
    // Generators and effects are kept in separate lists, so an effect line placed above a
    // generator still runs after it. Each generator writes the whole image, so the last one
    // decides what the effects see.
    for (const Generator& g : generators_) runGenerator(g.kind, g.args, out, width_, height_);
    // executeOnImage reports an empty chain as failure, yet a script of generators alone is valid.
    if (chain_.empty()) return 1;
    return executeOnImage(out, width_, height_);
}

void EffectScript::finish() {
    chain_.clear();
    generators_.clear();
    width_ = height_ = 0;
}

bool readScriptHeader(const char* path, int32_t* width, int32_t* height) {
    if (!path || !width || !height) return false;
    std::ifstream in(path);
    return in && readHeader(in, width, height);
}

int32_t rotateImage(uint8_t* pixels, int32_t width, int32_t height, double degrees) {
    if (!pixels || width < 1 || height < 1) return 0;
    // Whole turns, such as 720 degrees, reduce to 0 and leave the image untouched.
    const double turns = std::fmod(degrees, 360.0);
    if (turns == 0.0) return 1;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<uint8_t> src(pixels, pixels + bytes);
    // Positive angles turn counter-clockwise on screen (y down): a destination
    // pixel samples the source at the position turned back by the angle.
    const double rad = turns * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const double cx = width * 0.5, cy = height * 0.5;
    auto at = [&](int32_t x, int32_t y, int c) -> double {
        // Neighbours beyond the border count as zero, so turned edges blend towards transparent
        // black.
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.0;
        return src[(static_cast<size_t>(y) * width + x) * 4 + c];
    };
    for (int32_t y = 0; y < height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int32_t x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double sx = dx * cs - dy * sn + cx - 0.5;
            const double sy = dx * sn + dy * cs + cy - 0.5;
            uint8_t* d = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // Outside these bounds no neighbour with any weight lies in the image. Between -1 and
            // 0 the first column or row still contributes.
            if (sx <= -1.0 || sy <= -1.0 || sx >= width || sy >= height) {
                std::memset(d, 0, 4);
                continue;
            }
            // floor takes -0.3 to -1 where a plain cast would give 0, which keeps the fraction
            // between 0 and 1: here 0.7.
            const int32_t x0 = static_cast<int32_t>(std::floor(sx)), y0 = static_cast<int32_t>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 4; ++c) {
                const double v = (at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                                 (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy;
                d[c] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
            }
        }
    }
    return 1;
}

}  // namespace cvl::tk
