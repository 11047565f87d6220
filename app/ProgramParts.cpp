/*
 * Builds the window's part list, handing each part its own seam out of PartSeams, and the command
 * table from the shell's rows followed by the camera's.
 */
#include "app/ProgramParts.h"

#include "app/parts/CameraCommands.h"
#include "app/parts/LibraryPart.h"
#include "app/parts/MeasureTablePart.h"

namespace app {

TMainForm::PartList programParts(PartSeams seams) {
    TMainForm::PartList parts;
    // Push order is attach order: camera first, gallery last.
    parts.push_back(std::make_unique<CameraPart>(std::move(seams.cameras)));
    parts.push_back(std::make_unique<MeasurePart>(std::move(seams.measure)));
    parts.push_back(std::make_unique<MeasureTablePart>());
    parts.push_back(std::make_unique<LibraryPart>(std::move(seams.saveDialog)));
    parts.push_back(std::make_unique<GalleryPart>(std::move(seams.galleryDialogs)));
    return parts;
}

CommandTable programCommands() {
    CommandTable table;
    addShellCommandRows(table);
    addCameraCommandRows(table);
    return table;
}

} // namespace app
