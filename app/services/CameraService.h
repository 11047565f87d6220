#pragma once

// The camera component of the window, for the parts that take its frames,
// draw on its view or read its state. Provided by the camera part.

namespace camera {
class TVideoCameraDS;
}

namespace app {

class CameraService {
public:
    virtual ~CameraService() = default;
    // The one camera component; it lives as long as the window.
    virtual camera::TVideoCameraDS* component() const = 0;
};

} // namespace app
