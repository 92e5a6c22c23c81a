// A filter plug-in file: its resource tree, then each property list. Every
// offset is checked against the file's size, so no read leaves the input and
// no name is longer than the list it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/pe_resources.h"

namespace pe = cvl::tk::pe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const std::vector<uint8_t>& list : pe::resourcesOfType(data, size, "PIPL")) {
        std::string category, name;
        pe::pluginProperties(list, &category, &name);
        if (category.size() > list.size() || name.size() > list.size()) std::abort();
    }
    return 0;
}
