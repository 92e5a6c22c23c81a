// The desktop facilities of the platform layer: the clipboard (carrying
// device-independent bitmaps), the screen grab, the scanner and pen tablets.
//
// Each works against the real Linux counterpart when it is there (the X
// server named by DISPLAY, SANE, the kernel's event devices) and stands back
// when it is not: nothing here waits on a display or a device that is
// missing, and every call answers within a bounded time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cvl::platform {

// ---- Clipboard -------------------------------------------------------------

// The engine's side of the clipboard. With an X display it owns the CLIPBOARD
// selection after a put and serves it (as image/bmp) from a helper thread
// until another client takes it; without one an in-process clipboard holds
// the bitmap.
class Clipboard;
struct ClipboardDeleter {
    void operator()(Clipboard* c) const;
};
using ClipboardHandle = std::unique_ptr<Clipboard, ClipboardDeleter>;

// The BMP file framing of a DIB, one way or the other (an empty block when the
// bytes are not readable). The clipboard serves and reads image/bmp with the
// two it is opened with; without them it holds the bitmap in process only.
using BmpFraming = std::vector<uint8_t> (*)(const uint8_t* bytes, size_t size);
ClipboardHandle openClipboard(BmpFraming fileOfDib = nullptr, BmpFraming dibOfFile = nullptr);
// Puts a DIB on the clipboard; false when it could not be taken.
bool clipboardPut(Clipboard& clip, std::vector<uint8_t> dib);
// The clipboard's DIB; false when it holds none (or the owner did not answer).
// `unreadable` (when given) tells the two failures apart: it is set when
// another program answered with bytes in the bitmap form that are no bitmap.
bool clipboardGet(Clipboard& clip, std::vector<uint8_t>& dib, bool* unreadable = nullptr);
// Whether the X selection is being served by this process now.
bool clipboardServing(const Clipboard& clip);

// ---- Screen ----------------------------------------------------------------

// The whole screen as RGBA32 (alpha 255, rows top-down); false without a
// display or when the server refuses the image. `why` says which.
bool captureScreen(std::vector<uint8_t>& rgba, int32_t* width, int32_t* height, std::string* why);
// The screen size in pixels: the X root window's, else the metrics table's.
void screenSize(int32_t* width, int32_t* height);

// ---- Scanner ---------------------------------------------------------------

// Whether SANE lists at least one device.
bool scannerAvailable();
// Chooses a device (the first listed, there being no dialog); its name, or ""
// when there is none.
std::string scannerSelect();
// Acquires one colour image from `device` ("" = the first listed) as RGBA32
// with alpha 255; false with a reason when the scan fails at any point.
bool scannerAcquire(const std::string& device, std::vector<uint8_t>& rgba, int32_t* width, int32_t* height,
                    std::string* why);

// ---- Pen tablets -----------------------------------------------------------

// One packet in the order the engine reads it.
struct TabletPacket {
    uint32_t status = 0;  // bit 0x01: out of proximity, 0x10: eraser end
    int32_t x = 0, y = 0;  // screen pixels, y down
    uint32_t pressure = 0;
};
constexpr uint32_t kPacketOutOfProximity = 0x01;
constexpr uint32_t kPacketInvert = 0x10;

// An open tablet: a kernel event device, or the in-process device that hosts
// and tests feed.
class Tablet {
public:
    virtual ~Tablet() = default;
    // The normal-pressure axis.
    virtual int32_t pressureMin() const = 0;
    virtual int32_t pressureMax() const = 0;
    // Moves up to `max` queued packets into `out`; returns how many. A device
    // that has gone away yields none and reports lost().
    virtual int32_t read(TabletPacket* out, int32_t max) = 0;
    virtual bool lost() const = 0;
};

// Opens the in-process device when one is plugged in, else the first event
// device with a pen and a pressure axis; none when there is neither.
std::unique_ptr<Tablet> openTablet(int32_t queueSize);

// The in-process device. plug makes it present with a pressure axis of
// [min, max]; push queues a packet (dropped when the queue of the open tablet
// is full); unplug removes it, and an open tablet on it is lost.
void virtualTabletPlug(int32_t pressureMin, int32_t pressureMax);
void virtualTabletPush(const TabletPacket& packet);
void virtualTabletUnplug();

}  // namespace cvl::platform
