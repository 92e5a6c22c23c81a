// The toolkit's lifecycle.
#include <atomic>

#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {
// Holds one atomic flag, not a count: a single exitToolkit undoes however many initialize calls
// preceded it.
std::atomic<int32_t> started{0};
}

int32_t initialize() {
    started = 1;
    return 1;
}

int32_t exitToolkit() {
    started = 0;
    return 1;
}

bool initialized() { return started != 0; }

}  // namespace cvl::tk
