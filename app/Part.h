#pragma once

// A part of the program that plugs into the main window: the camera, the
// measurement, the picture library, ... Each one attaches itself to the
// workbench the window hands it; the window never grows a method per part.

namespace app {

class Workbench;

// The answer of the offer to save an unsaved still before it is lost.
enum class SaveOffer {
    NothingToSave, // no still, or it is saved already
    Saved,
    Declined,   // the user chose not to save it
    SaveFailed, // the user wanted it saved and the save failed: keep it open
};

// The shutdown in its fixed order; the settings are written between
// StopSearch and ClosePlayer. Every part is asked for every step.
enum class ShutdownStep {
    StopSearch,         // stop long searches and loops
    ClosePlayer,        // the video player
    Disconnect,         // the camera's disconnect sequence
    StopWorkers,        // ask worker threads to stop and join them
    StopTimers,         // the gallery refresh and other timers
    CloseDeviceChannel, // the camera's extension channel
    ReleaseCamera,      // the camera component lets go of its devices
};

class Part {
public:
    virtual ~Part() = default;

    // A name for the diagnostic log.
    virtual const char* name() const = 0;
    // Builds the part's controls and binds it to the window: menu commands,
    // mode toolbars, keys, state signals. Runs once, after the settings are
    // loaded and the language applied, in the order the parts are listed.
    virtual void attach(Workbench& bench) = 0;
    // The window's creation step, once every part is attached: start
    // watchers, search for devices.
    virtual void start() {}
    // Offers to save what this part would lose on exit.
    virtual SaveOffer offerToSave() { return SaveOffer::NothingToSave; }
    // One step of the shutdown; false reports that it failed.
    virtual bool shutdown(ShutdownStep /*step*/) { return true; }
};

} // namespace app
