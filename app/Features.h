#pragma once

#include <bitset>
#include <cstddef>

namespace app {

// What the parts attached to the window provide. A control whose feature no
// part provides yet is present but disabled (a hidden main button shows its
// grey placeholder).
enum class Feature {
    Shell,         // the window itself: exit, sizes, languages
    Camera,        // connect, devices, format, source, video control
    Capture,       // capture, save, delete the still, JPG quality, auto save, image size
    Gallery,       // open file, library folders
    Printing,      // print, printer setting
    Viewer,        // the separate image viewer
    About,         // the About window
    Recording,     // record, compressor choice
    Playback,      // play
    Editor,        // the still editor
    Filters,       // image processing
    Overlay,       // compare and cross modes
    Measure,       // draw mode, magnification indicator
    MeasureTable,  // measurement info
    Device,        // KQ06 device control
    TimingCapture, // timed capture and the status window
    VideoToImages,
    ImagesToVideo,
    Count
};
using FeatureSet = std::bitset<size_t(Feature::Count)>;

} // namespace app
