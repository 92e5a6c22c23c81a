// Whether a compositing display is there. Like the classic query, nothing is
// cached: every call loads the display library again and asks the server.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace cvl::platform {

namespace {

// A Wayland display is always composited: it is there when its socket is.
bool waylandDisplay() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    char path[512];
    if (name[0] == '/') {
        std::snprintf(path, sizeof path, "%s", name);
    } else {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        if (!dir) return false;
        std::snprintf(path, sizeof path, "%s/%s", dir, name);
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

// An X display is composited when a compositing manager owns _NET_WM_CM_S<n>.
int32_t x11Composited() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return 0;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 0;
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    using DefaultScreenFn = int (*)(void*);
    using InternAtomFn = unsigned long (*)(void*, const char*, int);
    using OwnerFn = unsigned long (*)(void*, unsigned long);
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseFn>(dlsym(lib, "XCloseDisplay"));
    auto screen = reinterpret_cast<DefaultScreenFn>(dlsym(lib, "XDefaultScreen"));
    auto intern = reinterpret_cast<InternAtomFn>(dlsym(lib, "XInternAtom"));
    auto owner = reinterpret_cast<OwnerFn>(dlsym(lib, "XGetSelectionOwner"));
    int32_t result = 0;
    if (open && close && screen && intern && owner) {
        if (void* dpy = open(nullptr)) {
            char atomName[64];
            std::snprintf(atomName, sizeof atomName, "_NET_WM_CM_S%d", screen(dpy));
            unsigned long atom = intern(dpy, atomName, 0);
            result = (atom != 0 && owner(dpy, atom) != 0) ? 1 : 0;
            close(dpy);
        }
    }
    dlclose(lib);
    return result;
}

}  // namespace

int32_t compositionEnabled() {
    if (waylandDisplay()) return 1;
    return x11Composited();
}

}  // namespace cvl::platform
