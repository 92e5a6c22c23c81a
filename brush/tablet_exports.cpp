// Pen-tablet input for the host: a context on the tablet, its packet queue,
// positions relative to the window's client origin, and pressure scaled to
// 1..100 with a ramp that starts gently when no packet is at hand.
#include "core/engine.h"
#include "corvlib.h"
#include "platform/platform.h"

using namespace cvl;

namespace {

TabletState& tab() { return engine().brush.tablet; }

// A packet index names a packet of the last read while a context is open.
const platform::TabletPacket* packetAt(int32_t index) {
    const TabletState& t = tab();
    if (!t.tabletContext || static_cast<uint32_t>(index) >= static_cast<uint32_t>(t.tabletPacketCount))
        return nullptr;
    return &t.tabletPackets[index];
}

int32_t scaled(uint32_t pressure) { return static_cast<int32_t>(tab().pressureScale * static_cast<float>(pressure)); }

}  // namespace

CVL_EXPORT int32_t CVL_InitTablet(void* window) {
    TabletState& t = tab();
    t.tabletWindow = window;
    // A second open replaces the first context, which is closed rather than left open.
    t.tabletContext.reset();
    t.tabletPacketCount = 0;
    std::unique_ptr<platform::Tablet> device = platform::openTablet(kTabletPackets);
    if (!device) return 0;
    const uint32_t range = static_cast<uint32_t>(device->pressureMax() - device->pressureMin());
    // An axis without range would divide by zero: it is taken as one step wide.
    t.pressureScale = 100.0f / static_cast<float>(range ? range : 1u);
    t.tabletContext = std::move(device);
    return 1;
}

CVL_EXPORT void CVL_SetTabletOrigin(void) {
    TabletState& t = tab();
    if (!t.tabletContext) return;
    platform::WindowInfo info;
    if (platform::windowInfo(t.tabletWindow, &info)) {
        t.tabletOriginX = info.clientOrigin.x;
        t.tabletOriginY = info.clientOrigin.y;
    } else {
        t.tabletOriginX = t.tabletOriginY = 0;
    }
}

CVL_EXPORT void CVL_CloseTablet(void) {
    tab().tabletContext.reset();
    tab().tabletPacketCount = 0;
}

CVL_EXPORT void CVL_ResetTabletPressure(void) {
    TabletState& t = tab();
    t.lastPressure = 10;
    if (t.tabletContext) t.tabletContext->read(nullptr, 1000);
}

CVL_EXPORT int32_t CVL_ReadTabletPackets(void) {
    TabletState& t = tab();
    t.tabletPacketCount = 0;
    if (!t.tabletContext) return 0;
    t.tabletPacketCount = t.tabletContext->read(t.tabletPackets, kTabletPackets);
    if (t.tabletContext->lost()) setLastError("ReadTabletPackets Excpt");
    return t.tabletPacketCount;
}

CVL_EXPORT int32_t CVL_ReadTabletPressure(int32_t index) {
    TabletState& t = tab();
    if (!t.tabletContext) return t.lastPressure;
    const platform::TabletPacket* p = packetAt(index);
    if (!p) {
        const int32_t was = t.lastPressure;
        t.lastPressure = was + 25 > 100 ? 100 : was + 25;
        return was;
    }
    int32_t v = scaled(p->pressure);
    if (v == 0) v = 1;
    t.lastPressure = v;
    return v;
}

CVL_EXPORT int32_t CVL_ReadRawTabletPressure(int32_t index) {
    // Packets past the last read are not read (0), so nothing outside the
    // buffer of 256 is ever touched.
    const platform::TabletPacket* p = packetAt(index);
    return p ? scaled(p->pressure) : 0;
}

CVL_EXPORT int32_t CVL_IsPacketInvert(int32_t index) {
    const platform::TabletPacket* p = packetAt(index);
    return p && (p->status & platform::kPacketInvert) ? 1 : 0;
}

CVL_EXPORT int32_t CVL_PacketStatus(int32_t index) {
    const platform::TabletPacket* p = packetAt(index);
    return p ? static_cast<int32_t>(p->status) : 0;
}

CVL_EXPORT int32_t CVL_ReadTabletX(int32_t index) {
    const platform::TabletPacket* p = packetAt(index);
    return p ? p->x - tab().tabletOriginX : 0;
}

CVL_EXPORT int32_t CVL_ReadTabletY(int32_t index) {
    const platform::TabletPacket* p = packetAt(index);
    return p ? p->y - tab().tabletOriginY : 0;
}
