/*
 * Defines the one shared picture state, built on first use, and the still flag.
 */
#include "camera/PictureState.h"

namespace camera {

SharedPictureState& sharedPicture() {
    static SharedPictureState state;
    return state;
}

std::atomic<bool> StillTriggerPending{false};

} // namespace camera
