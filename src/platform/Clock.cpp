/*
 * Returns the clock given to installClock when one is set, otherwise a SystemClock made on first
 * use; installing null switches back to it.
 */
#include "platform/Clock.h"

namespace quarzo {

namespace {
Clock* g_installed = nullptr;
}

Clock& clock() {
    static SystemClock system;
    return g_installed ? *g_installed : system;
}

void installClock(Clock* clock) {
    g_installed = clock;
}

}  // namespace quarzo
