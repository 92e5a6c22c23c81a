// The plug-in scan and the name list.
#include "imaging/plugins.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/engine.h"
#include "toolkit/pe_resources.h"

namespace cvl {

namespace {

// Walks a folder tree for plug-in files and hands the plug-ins found to the host one at a time.
// scanPlugins starts walk, which recurses through subfolders and passes matching files to
// addPluginsOf, which appends to the engine's pluginNames. nextPluginName pops from the back of
// that same list, so a later scan adds to whatever has not been taken yet.
constexpr int kMaxDepth = 4;
constexpr uintmax_t kMaxFileBytes = 64u << 20;

bool isPluginFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".8bf";
}

void addPluginsOf(const std::filesystem::path& file, int32_t& added) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // The whole file is read into memory below, so the size is bounded first: 64 << 20 is 67108864
    // bytes.
    if (ec || size < 64 || size > kMaxFileBytes) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return;
    for (const auto& list : tk::pe::resourcesOfType(bytes.data(), bytes.size(), "PIPL")) {
        std::string category, name;
        if (!tk::pe::pluginProperties(list, &category, &name)) continue;
        if (name.empty()) name = file.stem().string();
        // The order is file, category, name; nextPluginName depends on it when it prints second,
        // third, first.
        engine().imaging.pluginNames.push_back({file.string(), category, name});
        ++added;
    }
}

void walk(const std::filesystem::path& dir, int depth, int32_t& added) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (const auto& entry : it) {
        if (entry.is_symlink(ec)) continue;
        if (entry.is_directory(ec)) {
            // The starting folder has depth 0, so folders up to four levels below it are still
            // listed.
            if (depth < kMaxDepth) walk(entry.path(), depth + 1, added);
        } else if (entry.is_regular_file(ec) && isPluginFile(entry.path())) {
            try {
                addPluginsOf(entry.path(), added);
            } catch (...) {
                // A throwing file is recorded and the walk goes on; entries it had already added
                // stay listed and counted.
                setLastError("PhotoshopPluginScan_cb Excpt");
            }
        }
    }
}

}  // namespace

int32_t scanPlugins(const char* folder) {
    if (!folder || !*folder) return 0;
    int32_t added = 0;
    walk(std::filesystem::path(folder), 0, added);
    return added;
}

const char* nextPluginName() {
    ImagingState& im = engine().imaging;
    char* buf = im.pluginNameBuffer;
    buf[0] = '\0';
    if (im.pluginNames.empty()) return buf;
    // The entry is moved out before the pop destroys its slot, so its strings remain valid for the
    // formatting. The returned buffer is shared and overwritten by the next call.
    const PluginName e = std::move(im.pluginNames.back());
    im.pluginNames.pop_back();
    std::snprintf(buf, sizeof im.pluginNameBuffer, "%s :: %s :: %s", e.second.c_str(), e.third.c_str(),
                  e.first.c_str());
    return buf;
}

}  // namespace cvl
