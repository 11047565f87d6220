/*
 * One lazily built ProcessState; reset restores every field's defaults.
 */
#include "app/ProcessState.h"

namespace app {

ProcessState& processState() {
    static ProcessState state;
    return state;
}

void resetProcessState() {
    processState() = ProcessState{};
}

} // namespace app
