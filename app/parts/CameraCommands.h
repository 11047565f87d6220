#pragma once

// The camera's commands without a window: --list-devices and --capture with
// the options that choose the camera, its format and its size.

#include "app/CommandLine.h"

#include "camera/CaptureCommand.h"

namespace app {

void addCameraCommandRows(CommandTable& table);

// What --capture and its options asked for.
camera::CaptureRequest captureRequestOf(const CommandLineResult& command);

} // namespace app
