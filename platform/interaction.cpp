// The message box, the debugger output and the Escape key (see interaction.h).
#include "platform/interaction.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace cvl::platform {

namespace {

struct Desk {
    std::mutex lock;
    MessageBoxRecord boxes;
    std::string debug;
};

Desk& desk() {
    static Desk* d = new Desk();
    return *d;
}

constexpr size_t kDebugLogKeep = 64 * 1024;

// The Escape flag lives outside the mutex-guarded record: a signal handler
// raises it.
std::atomic<int> escapeFlag{0};
static_assert(std::atomic<int>::is_always_lock_free, "the Escape flag must be safe in a signal handler");

void onInterrupt(int) { escapeFlag.store(1, std::memory_order_relaxed); }

}  // namespace

void messageBox(const char* text, const char* caption) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "";
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::lock_guard<std::mutex> hold(desk().lock);
    desk().boxes.shown++;
    desk().boxes.lastText = t;
    desk().boxes.lastCaption = c;
}

MessageBoxRecord messageBoxRecord() {
    std::lock_guard<std::mutex> hold(desk().lock);
    return desk().boxes;
}

void debugOutput(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> hold(desk().lock);
    std::string& log = desk().debug;
    log += text;
    if (log.size() > kDebugLogKeep) log.erase(0, log.size() - kDebugLogKeep);
}

std::string debugLog() {
    std::lock_guard<std::mutex> hold(desk().lock);
    return desk().debug;
}

void clearDebugLog() {
    std::lock_guard<std::mutex> hold(desk().lock);
    desk().debug.clear();
}

void raiseEscape() { escapeFlag.store(1, std::memory_order_relaxed); }
bool takeEscape() { return escapeFlag.exchange(0, std::memory_order_relaxed) != 0; }
bool escapePending() { return escapeFlag.load(std::memory_order_relaxed) != 0; }
void clearEscape() { escapeFlag.store(0, std::memory_order_relaxed); }

struct EscapeWatch::Saved {
    struct sigaction previous;
};

namespace {
using OpenFn = void* (*)(const char*);
using CloseFn = int (*)(void*);
using KeysymToKeycodeFn = unsigned char (*)(void*, unsigned long);
using QueryKeymapFn = int (*)(void*, char*);
constexpr unsigned long kEscapeKeysym = 0xff1b;
}  // namespace

EscapeWatch::EscapeWatch() {
    saved_ = new Saved();
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = onInterrupt;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    handlerInstalled_ = sigaction(SIGINT, &act, &saved_->previous) == 0;

    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return;
    auto open = reinterpret_cast<OpenFn>(dlsym(lib_, "XOpenDisplay"));
    auto keycode = reinterpret_cast<KeysymToKeycodeFn>(dlsym(lib_, "XKeysymToKeycode"));
    queryKeymap_ = dlsym(lib_, "XQueryKeymap");
    closeDisplay_ = dlsym(lib_, "XCloseDisplay");
    if (open && keycode && queryKeymap_ && closeDisplay_) display_ = open(nullptr);
    if (display_) escapeCode_ = keycode(display_, kEscapeKeysym);
    if (!display_ || escapeCode_ <= 0) {
        if (display_) reinterpret_cast<CloseFn>(closeDisplay_)(display_);
        display_ = nullptr;
        dlclose(lib_);
        lib_ = nullptr;
    }
}

EscapeWatch::~EscapeWatch() {
    if (display_) reinterpret_cast<CloseFn>(closeDisplay_)(display_);
    if (lib_) dlclose(lib_);
    if (handlerInstalled_) sigaction(SIGINT, &saved_->previous, nullptr);
    delete saved_;
}

void EscapeWatch::poll() {
    if (!display_) return;
    char keys[32] = {};
    reinterpret_cast<QueryKeymapFn>(queryKeymap_)(display_, keys);
    if (keys[escapeCode_ >> 3] & (1 << (escapeCode_ & 7))) raiseEscape();
}

}  // namespace cvl::platform
