// The in-process window model: windows, placement, redraw state, message
// queues and hooks, plus the fixed table of system colours and metrics.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cvl::platform {

namespace {

// Simulates windows, message queues and hooks inside the process. One model, shared by all
// threads, holds the state behind a single lock. Posted messages wait in the queue of the window's
// thread until that thread dispatches them, and dispatching goes through the same path as a direct
// send, which ends in the window's procedure or the default one. Window procedures and hooks are
// called with the lock released, so they may call back into the model. Handles are the addresses
// of the model's own objects, looked up before use.
struct Window {
    std::string className, title;
    WindowProc proc = nullptr;
    WindowInfo info;
    WindowPlacement placement;
};

// A null window marks a message for the thread itself.
struct QueuedMessage {
    void* window;
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

struct Hook {
    int kind;
    HookProc proc;
    uint64_t thread;
};

// The model's own bookkeeping: the part of the operating system it stands in for.
struct Model {
    std::recursive_mutex lock;
    // The map owns the windows; the key is the window's own address, which is also the handle
    // given out.
    std::map<void*, std::unique_ptr<Window>> windows;
    // Keyed by the receiving thread.
    std::map<uint64_t, std::deque<QueuedMessage>> queues;
    std::vector<std::unique_ptr<Hook>> hooks;  // newest last
    // A total over all threads.
    int32_t quits = 0;
};

Model& model() {
    // Never deleted, so the model stays usable while static objects are destroyed at exit.
    static Model* m = new Model();
    return *m;
}

// The caller must hold the lock, and the pointer is good only as long as the lock is held and the
// window stays in the map. The handle is compared, not dereferenced, so an unknown one gives null.
Window* find(void* handle) {
    auto it = model().windows.find(handle);
    return it == model().windows.end() ? nullptr : it->second.get();
}

}  // namespace

uint64_t currentThread() { return static_cast<uint64_t>(pthread_self()); }

void* createWindow(const char* className, const char* title, WindowProc proc, WinRect normal) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    auto w = std::make_unique<Window>();
    w->className = className ? className : "";
    w->title = title ? title : "";
    w->proc = proc;
    w->placement.normalPosition = normal;
    w->info.normal = normal;
    // The client area starts at the window's top-left corner. Later placement changes do not move
    // it; setClientOrigin does.
    w->info.clientOrigin = {normal.left, normal.top};
    w->info.thread = currentThread();
    void* handle = w.get();
    model().windows[handle] = std::move(w);
    return handle;
}

bool destroyWindow(void* window) {
    std::unique_lock<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w) return false;
    // Released so that the window procedure handles the destroy message without the lock. The
    // window is still in the map then, so the procedure can query it.
    g.unlock();
    sendMessage(window, kMsgDestroy, 0, 0);
    g.lock();
    // Erases by handle rather than through w, because the procedure may already have removed the
    // window; a missing key is harmless.
    model().windows.erase(window);
    return true;
}

bool isWindow(void* window) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    return find(window) != nullptr;
}

bool windowInfo(void* window, WindowInfo* out) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w || !out) return false;
    *out = w->info;
    // setWindowPlacement updates the placement alone, so the current rectangle has to come from
    // there.
    out->normal = w->placement.normalPosition;
    return true;
}

void setClientOrigin(void* window, Point origin) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    if (Window* w = find(window)) w->info.clientOrigin = origin;
}

uint64_t windowThread(void* window) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    return w ? w->info.thread : 0;
}

intptr_t defaultWindowProc(void* window, uint32_t msg, uintptr_t wParam, intptr_t) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w) return 0;
    switch (msg) {
        case kMsgSetRedraw:
            w->info.redrawEnabled = wParam != 0;
            return 0;
        case kMsgClose:
            // The default for a close is to destroy the window.
            model().windows.erase(window);
            return 0;
        default:
            return 0;
    }
}

intptr_t sendMessage(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    WindowProc proc;
    {
        std::lock_guard<std::recursive_mutex> g(model().lock);
        Window* w = find(window);
        if (!w) return 0;
        ++w->info.messagesHandled;
        // The procedure is copied out under the lock because the window may be gone once the lock
        // is released. The call runs on the sender's thread, whichever thread owns the window.
        proc = w->proc;
    }
    return proc ? proc(window, msg, wParam, lParam) : defaultWindowProc(window, msg, wParam, lParam);
}

bool postMessage(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    uint64_t thread = currentThread();
    if (window) {
        Window* w = find(window);
        if (!w) return false;
        // A window's message goes to the thread that created it, whoever posts it.
        thread = w->info.thread;
    }
    model().queues[thread].push_back({window, msg, wParam, lParam});
    return true;
}

int dispatchMessages() {
    int n = 0;
    for (;;) {
        QueuedMessage m;
        {
            std::lock_guard<std::recursive_mutex> g(model().lock);
            // The lock covers just the removal of one message. Delivery happens after it is
            // released, so a procedure can post more, and what it posts to this thread is handled
            // in the same pass.
            auto& q = model().queues[currentThread()];
            if (q.empty()) break;
            m = q.front();
            q.pop_front();
        }
        ++n;
        // Messages behind the quit stay queued for the next call: with A, quit, B waiting, this
        // returns 2 and leaves B.
        if (m.msg == kMsgQuit) {
            std::lock_guard<std::recursive_mutex> g(model().lock);
            ++model().quits;
            break;
        }
        // Thread messages are counted but delivered to no one. One for a window that has since
        // been destroyed is counted too, and sendMessage drops it.
        if (m.window) sendMessage(m.window, m.msg, m.wParam, m.lParam);
    }
    return n;
}

int32_t quitPosted() {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    return model().quits;
}

bool getWindowPlacement(void* window, WindowPlacement* placement) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    // The caller must set length before the call, for reading as well; a default-constructed
    // record already has it.
    if (!w || !placement || placement->length != sizeof(WindowPlacement)) return false;
    *placement = w->placement;
    return true;
}

bool setWindowPlacement(void* window, const WindowPlacement* placement) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w || !placement || placement->length != sizeof(WindowPlacement)) return false;
    w->placement = *placement;
    return true;
}

bool redrawWindow(void* window, uint32_t flags) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w) return false;
    // Nothing is painted; the request is recorded for windowInfo to report.
    ++w->info.redrawRequests;
    w->info.lastRedrawFlags = flags;
    return true;
}

bool screenToClient(void* window, Point* point) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    Window* w = find(window);
    if (!w || !point) return false;
    // Changes the point in place: with the origin at (100, 50), (130, 70) becomes (30, 20).
    point->x -= w->info.clientOrigin.x;
    point->y -= w->info.clientOrigin.y;
    return true;
}

void* setWindowsHook(int kind, HookProc proc, uint64_t thread) {
    // Thread 0 is refused, so a hook belongs to one particular thread.
    if (!proc || thread == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> g(model().lock);
    auto h = std::make_unique<Hook>(Hook{kind, proc, thread});
    void* handle = h.get();
    model().hooks.push_back(std::move(h));
    return handle;
}

bool unhookWindowsHook(void* hook) {
    std::lock_guard<std::recursive_mutex> g(model().lock);
    auto& hooks = model().hooks;
    // Searches by address, so an unknown handle is not dereferenced.
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](auto& h) { return h.get() == hook; });
    if (it == hooks.end()) return false;
    hooks.erase(it);
    return true;
}

namespace {
// The next hook after `hook` in the chain of the same kind and thread (newest first).
Hook* nextHook(Hook* from, int kind, uint64_t thread) {
    auto& hooks = model().hooks;
    // A null start means the search begins at the newest hook; otherwise hooks are skipped up to
    // and including `from`. With A, B, C installed in that order on one thread, starting from C
    // finds B. The caller must hold the lock.
    bool passed = from == nullptr;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        Hook* h = it->get();
        if (!passed) {
            if (h == from) passed = true;
            continue;
        }
        if (h->kind == kind && h->thread == thread) return h;
    }
    return nullptr;
}
}  // namespace

intptr_t callNextHook(void* hook, int code, uintptr_t wParam, intptr_t lParam) {
    Hook* next;
    {
        std::lock_guard<std::recursive_mutex> g(model().lock);
        Hook* self = static_cast<Hook*>(hook);
        // Checked before self is read, since the hook may have been removed in the meantime.
        bool known = std::any_of(model().hooks.begin(), model().hooks.end(),
                                 [&](auto& h) { return h.get() == self; });
        if (!known) return 0;
        next = nextHook(self, self->kind, self->thread);
    }
    // Called without the lock, so the next hook can pass the event further along or remove itself.
    return next ? next->proc(code, wParam, lParam) : 0;
}

int injectMouse(uint32_t msg, Point screen, void* window) {
    Hook* first;
    int count = 0;
    {
        std::lock_guard<std::recursive_mutex> g(model().lock);
        // The newest hook alone is called from here; older ones run when the hook before them
        // calls callNextHook.
        first = nextHook(nullptr, kHookMouse, currentThread());
        // Counts the matching hooks installed at this moment, before the first one runs.
        for (auto& h : model().hooks) count += (h->kind == kHookMouse && h->thread == currentThread());
    }
    if (!first) return 0;
    // The record lives on this stack frame, so a hook must copy what it wants to keep.
    MouseHookRecord rec;
    rec.pt = screen;
    rec.window = window;
    first->proc(0, msg, reinterpret_cast<intptr_t>(&rec));
    return count;
}

// System colours and metrics of the model: a light theme at 96 dots per inch.
uint32_t sysColor(int index) {
    switch (index) {
        case kColorBtnFace: return 0x00F0F0F0;
        case kColorBtnText: return 0x00000000;
        // Other indexes read as white, not as an error.
        default: return 0x00FFFFFF;
    }
}

int32_t systemMetric(int index) {
    switch (index) {
        case kMetricCyCaption: return 23;
        case kMetricCySmCaption: return 23;
        case kMetricCyDlgFrame: return 3;
        case kMetricCxFrame: return 4;
        case kMetricCxPaddedBorder: return 4;
        default: return 0;
    }
}

int32_t osMajorVersion() { return 10; }

const char* systemDirectory() { return "/usr/share"; }

}  // namespace cvl::platform
