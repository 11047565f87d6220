#include "camera/Backends.h"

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

} // namespace camera
