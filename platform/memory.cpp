// Memory figures from /proc/meminfo and the process limits.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace cvl::platform {

namespace {

// Reads "Name:   value kB" lines; missing names stay 0.
uint64_t meminfoField(const char* text, const char* name) {
    const char* p = std::strstr(text, name);
    if (!p) return 0;
    p += std::strlen(name);
    unsigned long long kb = 0;
    if (std::sscanf(p, ": %llu", &kb) != 1) return 0;
    return static_cast<uint64_t>(kb) << 10;
}

uint64_t selfVmSize() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb;
        if (std::sscanf(line, "VmSize: %llu", &kb) == 1) {
            bytes = static_cast<uint64_t>(kb) << 10;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}

}  // namespace

MemoryStatus memoryStatus() {
    MemoryStatus s;
    char text[8192] = {};
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        text[n] = 0;
        std::fclose(f);
    }
    s.totalPhys = meminfoField(text, "MemTotal");
    s.availPhys = meminfoField(text, "MemAvailable");
    // The page file stands for physical memory plus swap: the commit limit.
    s.totalPageFile = s.totalPhys + meminfoField(text, "SwapTotal");
    s.availPageFile = s.availPhys + meminfoField(text, "SwapFree");
    // The address space is the process limit, or the 47-bit user space.
    uint64_t space = uint64_t{1} << 47;
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) space = rl.rlim_cur;
    s.totalVirtual = space;
    uint64_t used = selfVmSize();
    s.availVirtual = used < space ? space - used : 0;
    return s;
}

}  // namespace cvl::platform
