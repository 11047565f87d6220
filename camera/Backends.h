#pragma once

// The sources of cameras this program knows, in listing order.

#include "camera/CameraBackend.h"

#include <memory>
#include <span>
#include <vector>

namespace camera {

// Whether the virtual microscope is asked for: `--virtual-camera` on the
// command line (passed in) or KQ_VIRTUAL_CAMERA=1 in the environment.
bool virtualCameraWanted(bool commandLineFlag);

// The virtual microscope first (when wanted), so scripts can rely on its
// index; then the real cameras.
std::vector<std::unique_ptr<CameraBackend>> createBackends(bool withVirtual);

// A listed device and the backend that opens it.
struct ListedDevice {
    DeviceInfo info;
    CameraBackend* backend = nullptr;
};
// Every backend's devices in backend order, at most kMaxDevices of them.
std::vector<ListedDevice> listBackendDevices(std::span<CameraBackend* const> backends);

} // namespace camera
