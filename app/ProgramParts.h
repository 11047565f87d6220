#pragma once

// The program's parts and their commands, in one place: the window the
// program opens and the windows the tests open are built from this list, so
// a wiring that the program lacks is a wiring the tests lack too.

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/parts/CameraPart.h"
#include "app/parts/GalleryPart.h"
#include "app/parts/MeasurePart.h"

#include "library/StillSaveDialog.h"

namespace app {

// What the parts ask of the world outside the window: devices and the
// dialogs a person answers. Each left empty takes the real thing; tests
// put in the virtual microscope and scripted answers.
struct PartSeams {
    CameraPart::BackendFactory cameras;
    GalleryDialogs galleryDialogs = standardGalleryDialogs();
    library::SaveDialog saveDialog;
    MeasureSeams measure;
};

// The parts in the order they attach to the window.
TMainForm::PartList programParts(PartSeams seams = {});

// Every command-line row: the shell's and the parts'.
CommandTable programCommands();

// The part of type P in a window's list, for tests and tools; nullptr when
// the list has none.
template <typename P> P* partOf(const TMainForm& window) {
    for (const auto& part : window.parts())
        if (auto* p = dynamic_cast<P*>(part.get()))
            return p;
    return nullptr;
}

} // namespace app
