// The Lua filter host: each input is read as choices in a small grammar of
// the script API (calls with numbers, extremes, strings, nil and tables;
// bounded loops; locals fed back as arguments; errors raised mid-run), and
// the script it spells runs on the current layer. Loops are bounded, so a run
// ends; the engine must neither read nor write outside a buffer.
#include <string>
#include <vector>

#include "fuzz.h"

namespace {

const char* const kFunctions[] = {
    "get_value", "set_value", "get_rgb", "set_rgb", "get_alpha", "set_alpha", "get_rgba", "set_rgba",
    "get_hsv", "set_hsv", "get_hsl", "set_hsl", "get_lab", "set_lab", "get_cmyk", "set_cmyk",
    "get_mask", "set_mask", "get_color", "get_color1", "get_color2", "get_color3", "get_color4", "flush",
    "merge", "single_buffer", "progress", "message_box", "is_escape", "bit_not", "bit_and", "bit_or",
    "bit_xor", "bit_shfr", "bit_shfl", "output_debug_string", "paint_open", "paint_close",
    "paint_stroke_start", "paint_stroke_pos", "paint_stroke_stop", "paint_select_brush", "paint_brush_size",
    "paint_brush_color", "paint_set_color_banks", "paint_line", "paint_dab", "paint_filter",
    "paint_buffer_copy", "paint_mask_ellipse", "paint_gradient", "paint_text", "paint_flood_fill",
};
const char* const kAtoms[] = {
    "0", "1", "-1", "0.5", "x", "y", "width", "height", "width - 1", "height - 1", "bound_x1", "1e300",
    "-1e300", "0/0", "1/0", "2147483647", "-2147483648", "4294967296", "nil", "'text'", "''", "{}",
    "{1, 2, 3}", "true", "MERGE_HARD_LIGHT", "MERGE_SILHOUETTE", "sliderVal1", "variantVal", "v", "w",
    "string.rep('a', 300)", "255", "-0.25", "3.99",
};

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    unsigned next() { return at < size ? data[at++] : 0; }
};

void expression(Reader& in, std::string& out, int depth) {
    const unsigned c = in.next();
    if (depth < 2 && c % 5 == 0) {
        out += kFunctions[in.next() % (sizeof kFunctions / sizeof *kFunctions)];
        out += "(";
        const unsigned n = in.next() % 9;
        for (unsigned i = 0; i < n; ++i) {
            if (i) out += ", ";
            expression(in, out, depth + 1);
        }
        out += ")";
    } else if (c % 5 == 1) {
        out += std::to_string(int(in.next()) - 128);
    } else {
        out += kAtoms[in.next() % (sizeof kAtoms / sizeof *kAtoms)];
    }
}

void statements(Reader& in, std::string& out, int depth, int& budget) {
    while (in.more() && budget-- > 0) {
        const unsigned c = in.next() % 10;
        if (c == 0 && depth < 2) {
            const char* var = depth ? "x" : "y";
            out += "for " + std::string(var) + " = " + std::to_string(int(in.next() % 4) - 1) + ", " +
                   std::to_string(in.next() % 40) + " do\n";
            statements(in, out, depth + 1, budget);
            out += "end\n";
        } else if (c == 1 && depth > 0) {
            return;  // closes the loop
        } else if (c == 2) {
            out += "local v, w = ";
            expression(in, out, 0);
            out += "\n";
        } else if (c == 3 && in.next() % 8 == 0) {
            out += "error('stop')\n";
        } else {
            // A call as a statement (an expression alone is not one in Lua).
            out += kFunctions[in.next() % (sizeof kFunctions / sizeof *kFunctions)];
            out += "(";
            const unsigned n = in.next() % 9;
            for (unsigned i = 0; i < n; ++i) {
                if (i) out += ", ";
                expression(in, out, 1);
            }
            out += ")\n";
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::canvas();
        // Paint scripts the run records land beside the input.
        std::string folder = fuzz::asFile(nullptr, 0, ".lua");
        folder.erase(folder.rfind('/') + 1);
        if (std::system(("mkdir -p '" + folder + "scripts'").c_str()) != 0) std::abort();
        CVL_SetStartDir(folder.c_str());
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
        return true;
    }();
    (void)ready;
    Reader in{data, size};
    std::string script = "local x, y, v, w = 0, 0, 0, 0\n";
    int budget = 64;
    statements(in, script, 0, budget);
    const char* path = fuzz::asFile(reinterpret_cast<const uint8_t*>(script.data()), script.size(), ".lua");
    CVL_LuaFilterRun(path, 3, 500, 1000, 0, -20, 2000, 7, 1, 2, 1, 0, 1, 0, 0, 1);
    return 0;
}
