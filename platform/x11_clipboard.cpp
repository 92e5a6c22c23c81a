// The clipboard: the X CLIPBOARD selection when a display is there, an
// in-process clipboard otherwise. The engine's bitmap is always kept here
// too, so a display that goes away leaves the last put readable.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/desktop.h"
#include "platform/x11_connection.h"

namespace cvl::platform {

namespace {
// How long a read waits for another program to answer.
constexpr int kAnswerMs = 2000;
constexpr const char* kBmpTarget = "image/bmp";
}  // namespace

class Clipboard {
public:
    Clipboard(BmpFraming fileOfDib, BmpFraming dibOfFile) : fileOfDib_(fileOfDib), dibOfFile_(dibOfFile) {}
    ~Clipboard() { stopServing(); }

    bool put(std::vector<uint8_t> dib) {
        stopServing();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            local_ = std::move(dib);
        }
        startServing();
        return true;
    }

    bool get(std::vector<uint8_t>& dib) {
        if (serving_.load()) return copyLocal(dib);
        XConnection x;
        if (!x.ok()) return copyLocal(dib);
        return readSelection(x, dib);
    }

    bool serving() const { return serving_.load(); }

private:
    bool copyLocal(std::vector<uint8_t>& dib) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (local_.empty()) return false;
        dib = local_;
        return true;
    }

    // Takes the selection on a connection of its own and serves it from a
    // helper thread until another client takes it or the display goes.
    void startServing() {
        if (!fileOfDib_) return;
        auto x = std::make_unique<XConnection>();
        if (!x->ok()) return;
        std::vector<uint8_t> file;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            file = fileOfDib_(local_.data(), local_.size());
        }
        if (file.empty()) return;
        xcb_connection_t* c = x->get();
        const xcb_window_t win = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, x->screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t clipboard = x->atom("CLIPBOARD");
        xcb_set_selection_owner(c, win, clipboard, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool owned = r && r->owner == win;
        std::free(r);
        if (!owned || pipe(wake_) != 0) return;
        serving_ = true;
        thread_ = std::thread([this, x = std::move(x), win, clipboard, file = std::move(file)]() mutable {
            serve(*x, win, clipboard, file);
            serving_ = false;
        });
    }

    void stopServing() {
        if (thread_.joinable()) {
            const char b = 1;
            (void)!write(wake_[1], &b, 1);
            thread_.join();
        }
        if (wake_[0] >= 0) close(wake_[0]), close(wake_[1]);
        wake_[0] = wake_[1] = -1;
        serving_ = false;
    }

    void serve(XConnection& x, xcb_window_t win, xcb_atom_t clipboard, const std::vector<uint8_t>& file) {
        xcb_connection_t* c = x.get();
        const xcb_atom_t targets = x.atom("TARGETS"), bmp = x.atom(kBmpTarget);
        // The largest property one request can carry (bytes), header aside.
        const uint64_t maxBytes = uint64_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        while (x.ok()) {
            xcb_generic_event_t* e = x.waitEvent(-1, wake_[0]);
            if (!e) return;
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                std::free(e);
                return;
            }
            if (type == XCB_SELECTION_REQUEST) {
                auto* q = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_atom_t property = q->property == XCB_ATOM_NONE ? q->target : q->property;
                if (q->selection != clipboard) {
                    property = XCB_ATOM_NONE;
                } else if (q->target == targets) {
                    const xcb_atom_t list[2] = {targets, bmp};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, q->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                        list);
                } else if (q->target == bmp && file.size() <= maxBytes) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, q->requestor, property, bmp, 8,
                                        uint32_t(file.size()), file.data());
                } else {
                    property = XCB_ATOM_NONE;
                }
                xcb_selection_notify_event_t n = {};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = q->time;
                n.requestor = q->requestor;
                n.selection = q->selection;
                n.target = q->target;
                n.property = property;
                xcb_send_event(c, 0, q->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
            }
            std::free(e);
        }
        (void)win;
    }

    // Asks the selection's owner for image/bmp and reads the answer, in
    // increments when the owner sends it so.
    bool readSelection(XConnection& x, std::vector<uint8_t>& dib) {
        xcb_connection_t* c = x.get();
        const xcb_atom_t clipboard = x.atom("CLIPBOARD"), bmp = x.atom(kBmpTarget);
        const xcb_atom_t prop = x.atom("CORVLIB_CLIP"), incr = x.atom("INCR");
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const bool hasOwner = r && r->owner != XCB_WINDOW_NONE;
        std::free(r);
        if (!hasOwner) return false;
        const xcb_window_t win = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, x.screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_convert_selection(c, win, clipboard, bmp, prop, XCB_CURRENT_TIME);
        xcb_flush(c);
        bool answered = false, got = false;
        while (!answered) {
            xcb_generic_event_t* e = x.waitEvent(kAnswerMs);
            if (!e) return false;
            if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = true;
                got = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_ATOM_NONE;
            }
            std::free(e);
        }
        if (!got) return false;
        std::vector<uint8_t> bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (!readProperty(x, win, prop, bytes, &type)) return false;
        if (type == incr) {
            bytes.clear();
            for (;;) {
                xcb_generic_event_t* e = x.waitEvent(kAnswerMs);
                if (!e) return false;
                const bool fresh = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                   reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == prop &&
                                   reinterpret_cast<xcb_property_notify_event_t*>(e)->state ==
                                       XCB_PROPERTY_NEW_VALUE;
                std::free(e);
                if (!fresh) continue;
                std::vector<uint8_t> part;
                if (!readProperty(x, win, prop, part, &type)) return false;
                if (part.empty()) break;
                if (bytes.size() + part.size() > (size_t{1} << 31)) return false;
                bytes.insert(bytes.end(), part.begin(), part.end());
            }
        }
        // image/bmp carries a BMP file; a bare DIB is taken as it is.
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
            dib = dibOfFile_ ? dibOfFile_(bytes.data(), bytes.size()) : std::vector<uint8_t>{};
        else
            dib = std::move(bytes);
        return !dib.empty();
    }

    static bool readProperty(XConnection& x, xcb_window_t win, xcb_atom_t prop, std::vector<uint8_t>& out,
                             xcb_atom_t* type) {
        xcb_connection_t* c = x.get();
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4), nullptr);
        if (!p) return false;
        *type = p->type;
        const int len = xcb_get_property_value_length(p);
        const uint8_t* v = static_cast<const uint8_t*>(xcb_get_property_value(p));
        if (len > 0) out.assign(v, v + len);
        std::free(p);
        xcb_flush(c);
        return true;
    }

    const BmpFraming fileOfDib_, dibOfFile_;
    std::mutex mutex_;
    std::vector<uint8_t> local_;
    std::atomic<bool> serving_{false};
    std::thread thread_;
    int wake_[2] = {-1, -1};
};

void ClipboardDeleter::operator()(Clipboard* c) const { delete c; }

ClipboardHandle openClipboard(BmpFraming fileOfDib, BmpFraming dibOfFile) {
    return ClipboardHandle(new Clipboard(fileOfDib, dibOfFile));
}
bool clipboardPut(Clipboard& clip, std::vector<uint8_t> dib) { return clip.put(std::move(dib)); }
bool clipboardGet(Clipboard& clip, std::vector<uint8_t>& dib) { return clip.get(dib); }
bool clipboardServing(const Clipboard& clip) { return clip.serving(); }

}  // namespace cvl::platform
