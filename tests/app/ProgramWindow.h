#pragma once

// The seams of the program's parts for a test: the virtual microscope as the
// only camera, and every dialog a person would answer answered "cancel", so
// no test ever waits on a real dialog (closing a window with an unsaved
// still asks where to save it). A test puts in the answers it needs.

#include "app/ProgramParts.h"

#include "camera/virtual/VirtualMicroscope.h"

namespace apptest {

inline std::vector<std::unique_ptr<camera::CameraBackend>> virtualScope() {
    std::vector<std::unique_ptr<camera::CameraBackend>> list;
    list.push_back(std::make_unique<camera::virt::VirtualMicroscope>());
    return list;
}

inline app::PartSeams testSeams() {
    app::PartSeams seams;
    seams.cameras = [] { return virtualScope(); };
    seams.galleryDialogs.chooseFolder = [](QWidget*, const QString&, const QString&) {
        return std::optional<QString>();
    };
    seams.galleryDialogs.chooseFile = [](QWidget*, const QString&, const QString&,
                                         const QStringList&,
                                         int&) { return std::optional<QString>(); };
    seams.saveDialog = [](const library::SaveDialogRequest&) { return std::optional<QString>(); };
    seams.measure.calibrationCameras = [] { return virtualScope(); };
    seams.measure.monitorWidth = [] { return 47.6f; };
    seams.measure.askPicture = [](const QString&, const QString&) { return QString(); };
    seams.measure.askPenColour = [](uint32_t) { return std::optional<uint32_t>(); };
    return seams;
}

} // namespace apptest
