#pragma once

// Picture state shared across the program: the size the measurement works
// on, the live camera size, and the flags other windows react to. Touched
// only on the user-interface thread, except the still-button flag, which
// the capture thread raises.

#include <QSize>

#include <atomic>

namespace camera {

struct SharedPictureState {
    int PictureWidth = 0;
    int PictureHeight = 0;
    int LivePictureWidth = 0;
    int LivePictureHeight = 0;
    int GraphPictureWidth = 0;
    int GraphPictureHeight = 0;
    QSize CameraResolution;
    QSize PreviousViewSize;
    bool PictureSizeChanged = false;
    bool WideFormat = false;
    int SharedFlipMode = 3;
};

SharedPictureState& sharedPicture();

// Raised by the camera's still button (at most once until the user-interface
// thread consumes it, so a burst of presses yields one capture).
extern std::atomic<bool> StillTriggerPending;

} // namespace camera
