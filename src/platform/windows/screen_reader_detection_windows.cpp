

#include <windows.h>
// The other Windows headers need windows.h before them.

#include "platform/screen_reader_detection.h"

namespace tarnwick::platform {

bool screen_reader_running() {
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
}

}  // namespace tarnwick::platform
