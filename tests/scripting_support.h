// Test support for filter scripts: a small canvas with a patterned current
// layer and both image-processing buffers, scripts written to a temporary
// folder that also serves as the start directory.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/interaction.h"
#include "support.h"

namespace cvltest {

class ScriptCanvas : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("cvl_script_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scripts");
        CVL_SetStartDir((dir.string() + "/").c_str());
        makeCanvas(8, 6);
        // Pixel (x, y) of the background: (30x, 40y, 200, 255).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(1, x, y);
                p[0] = uint16_t((30 * x) << 8), p[1] = uint16_t((40 * y) << 8), p[2] = 200 << 8, p[3] = 255 << 8;
            }
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
        cvl::platform::clearDebugLog();
    }
    void TearDown() override {
        Canvas::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Writes `text` as a script file and returns its path.
    std::string script(const std::string& text, const std::string& name = "test.lua") {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs a script with the given sliders and flags left at 0.
    void run(const std::string& text, int variant = 0, int style1 = 0) {
        const std::string path = script(text);
        CVL_LuaFilterRun(path.c_str(), variant, 0, 0, 0, 0, 0, 0, style1, 0, 0, 0, 0, 0, 0, 0);
    }
    int boxes() { return cvl::platform::messageBoxRecord().shown; }
    std::string debug() { return cvl::platform::debugLog(); }
    std::vector<uint16_t> layer(int s = 1) {
        cvl::LayerSlot& l = slot(s);
        return std::vector<uint16_t>(l.pixels, l.pixels + static_cast<size_t>(l.stride) * l.height);
    }
    std::string paintScript() {
        std::ifstream in(dir / "scripts" / "luapaint.srp", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

}  // namespace cvltest
