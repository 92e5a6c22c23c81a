// Starting and stopping the imaging toolkit and MagickWand.
#include <wand/MagickWand.h>

#include "core/engine.h"
#include "toolkit/codecs.h"
#include "toolkit/toolkit.h"

using namespace cvl;

CVL_EXPORT void CVL_IPLInit(void) {
    tk::initialize();
    tk::startMagick();
    // Set last, so the flag stands only once both starts have returned.
    engine().imaging.toolkitStarted = 1;
}

CVL_EXPORT void CVL_IPLExit(void) {
    // The flag keeps a repeated exit from ending MagickWand twice; exitToolkit runs either way.
    if (engine().imaging.toolkitStarted) MagickWandTerminus();
    tk::exitToolkit();
    engine().imaging.toolkitStarted = 0;
}
