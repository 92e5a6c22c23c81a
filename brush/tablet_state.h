// The tablet fields of the brush group: the open context, the packets of the
// last read, the window origin and the pressure ramp.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/desktop.h"

namespace cvl {

constexpr int32_t kTabletPackets = 256;

struct TabletState {
    void* tabletWindow = nullptr;
    std::unique_ptr<platform::Tablet> tabletContext;  // none: closed
    platform::TabletPacket tabletPackets[kTabletPackets] = {};
    int32_t tabletPacketCount = 0;
    int32_t tabletOriginX = 0, tabletOriginY = 0;
    int32_t lastPressure = 100;
    float pressureScale = 0.0f;
};

}  // namespace cvl
