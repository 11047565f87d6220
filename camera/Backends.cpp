/*
 * Builds the camera sources and merges their devices into one indexed list. listBackendDevices
 * walks backends in creation order, so the virtual microscope's devices come first, pairing each
 * device with the backend that opens it.
 */
#include "camera/Backends.h"

#include "camera/DeviceIdentity.h"

#include "camera/v4l2/V4l2Backend.h"
#include "camera/virtual/VirtualMicroscope.h"

namespace camera {

bool virtualCameraWanted(bool commandLineFlag) {
    return commandLineFlag || qEnvironmentVariable("KQ_VIRTUAL_CAMERA") == QLatin1String("1");
}

std::vector<std::unique_ptr<CameraBackend>> createBackends(bool withVirtual) {
    std::vector<std::unique_ptr<CameraBackend>> out;
    if (withVirtual)
        out.push_back(std::make_unique<virt::VirtualMicroscope>());
    out.push_back(std::make_unique<v4l2::V4l2Backend>());
    return out;
}

std::vector<ListedDevice> listBackendDevices(std::span<CameraBackend* const> backends) {
    std::vector<ListedDevice> out;
    for (CameraBackend* backend : backends)
        for (DeviceInfo& d : backend->enumerate())
            if (out.size() < size_t(kMaxDevices))
                out.push_back({std::move(d), backend});
    return out;
}

} // namespace camera
