// What a running script reaches of the desktop: the modal message box, the
// debugger output and the Escape key.
//
// No box is ever shown and nothing blocks: a box is written to standard error
// and kept in a small record that hosts and tests can read. Debugger output
// goes to an in-process log of the most recent lines. The Escape key is the X
// server's keyboard state when a display is there, together with a
// process-wide flag that a host raises (a signal handler may raise it).
#pragma once
#include <cstdint>
#include <string>

namespace cvl::platform {

// A modal box with an OK button owned by no window: written to standard
// error as "caption: text" and recorded; returns at once.
void messageBox(const char* text, const char* caption);
struct MessageBoxRecord {
    int32_t shown = 0;  // boxes since the process started
    std::string lastText, lastCaption;
};
MessageBoxRecord messageBoxRecord();

// Debugger output: the text is appended to the debug log (the most recent
// 64 KiB are kept).
void debugOutput(const char* text);
std::string debugLog();
void clearDebugLog();

// The Escape key. raiseEscape is async-signal-safe and may be called from any
// thread; takeEscape answers whether Escape was pressed since the previous
// take (the flag, or the key held down on the X display) and lowers the flag;
// escapePending looks without lowering it.
void raiseEscape();
bool takeEscape();
bool escapePending();
void clearEscape();

// While a watch is alive the X display (when there is one) is open, so the
// key state can be polled cheaply, and an interrupt (Ctrl-C) raises the
// Escape flag instead of ending the process; the previous interrupt handler
// comes back when the watch ends. poll() raises the flag when the display
// shows Escape held down.
class EscapeWatch {
public:
    EscapeWatch();
    ~EscapeWatch();
    EscapeWatch(const EscapeWatch&) = delete;
    EscapeWatch& operator=(const EscapeWatch&) = delete;
    void poll();

private:
    void* lib_ = nullptr;
    void* display_ = nullptr;
    void* queryKeymap_ = nullptr;
    void* closeDisplay_ = nullptr;
    int escapeCode_ = 0;
    bool handlerInstalled_ = false;
    struct Saved;
    Saved* saved_ = nullptr;
};

}  // namespace cvl::platform
