#pragma once

// The workbench: everything the main window hands a part, and the only way a
// part extends the window. A new part is a folder under app/parts/ and one
// line in the program's part list (app/ProgramParts.cpp); it never edits the
// shell or another part. What a part can do here:
//
//  - Find the window's regions, main buttons and menu commands by name
//    (region(), mainButton(), command(): found once at attach time; a
//    missing name throws, so a test of the whole window catches a typo).
//  - Provide a service and look others up (provideService<T>(),
//    service<T>()): typed interfaces such as the still saver
//    (app/services/StillService.h) or the camera (CameraService.h). Look a
//    service up when it is used, not when attaching: parts attach in list
//    order and a service may come from a later one.
//  - Publish the state the enable and visibility rules read
//    (publishRuleInput(): "a timed capture runs", "the editor shows"; the
//    rules are the pure function in app/ActionRules).
//  - Draw over the live picture with a layer of its own in a stated order
//    (videoLayers().add(layer, camera::LayerOrder::Overlay)).
//  - Claim the mouse and the keys on the video for its work mode
//    (claimVideoInput(WorkMode::Draw, input)); what no claim takes drags an
//    oversize video or toggles the full-screen size.
//  - Show a toolbar for a work mode and tell the layout its size
//    (registerModeToolbar()).
//  - Handle a key of the key table (setKeyHandler()).
//  - Add command-line rows, each carrying the function that runs it
//    (app/CommandLine.h; the part list gathers them in programCommands()).
// Plus the program state (state()), the work modes, the message box, the
// dialog placement and the clock.

#include "app/ActionRules.h"
#include "app/Features.h"
#include "app/KeyTable.h"
#include "app/ProgramState.h"
#include "app/RuleInputs.h"

#include "camera/ViewLayers.h"
#include "platform/MessageBox.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QMouseEvent;
class QWidget;

namespace platform {
class Clock;
}

namespace app {

class TMainForm;
class WorkModes;

enum class Region {
    Client,     // the whole client area
    VideoHost,  // where the camera component lives
    StartPanel, // the start picture over the video while disconnected
    ViewPanel,  // "Panel1", the still beside the video
    ViewImage,  // "ViewImage_RW", the label that shows the still
    Gallery,    // "PageControl1"
    Cover,      // the full-client cover outside "Normal"
};

// The mouse and keys on the video, for the part that claims them in its
// work mode. Each call returns whether the event was the part's; an event
// the part does not take goes on to the window (a drag of an oversize video,
// the double click that toggles the full-screen size). Positions are in the
// video surface's own coordinates.
class VideoInput {
public:
    virtual ~VideoInput() = default;
    virtual bool mousePress(QMouseEvent&) { return false; }
    virtual bool mouseMove(QMouseEvent&) { return false; }
    virtual bool mouseRelease(QMouseEvent&) { return false; }
    virtual bool mouseDoubleClick(QMouseEvent&) { return false; }
    // Keys the menu shortcuts and the key table leave alone.
    virtual bool keyPress(QKeyEvent&) { return false; }
};

// What the layout asks of a mode toolbar. Left empty, the widget's own size
// and visibility answer.
struct ToolbarReport {
    std::function<QSize()> size;
    std::function<bool()> shown;
};

class Workbench final : public QObject {
    Q_OBJECT
public:
    Workbench(TMainForm& window, ProgramState& state, WorkModes& modes,
              const platform::Clock& clock);

    ProgramState& state() { return state_; }
    QMainWindow& window();
    const platform::Clock& clock() const { return clock_; }
    QWidget* region(Region id) const;
    // A main button ("CaptureImage_Btn", "ReturnButton"); throws when unknown.
    QAbstractButton* mainButton(const char* name) const;
    // A menu command or menu by object name; throws when the menu lacks it.
    QAction* command(const char* name) const;
    QMenu* menu(const char* name) const;

    // --- services ---
    // Makes `service` the one of its type; it must live as long as the
    // window (a part's member). A second provider of a type replaces the first.
    template <typename Service> void provideService(Service& service) {
        services_[std::type_index(typeid(Service))] = &service;
    }
    // The provider of a service, or nullptr when no part provides it.
    template <typename Service> Service* service() const {
        const auto it = services_.find(std::type_index(typeid(Service)));
        return it == services_.end() ? nullptr : static_cast<Service*>(it->second);
    }

    // --- the enable and visibility rules ---
    // The controls of `feature` come to life once a part provides it.
    void provide(Feature feature);
    const FeatureSet& features() const { return features_; }
    // A part's state that the rules read; `value` is asked at every pass.
    // The part calls requestActionsUpdate() when the value changes.
    void publishRuleInput(RuleInput input, std::function<bool()> value);
    bool ruleInput(RuleInput input) const;
    // Re-applies the action rules (coalesced: runs once the current event
    // is handled). Changes of the program state do this by themselves.
    void requestActionsUpdate();

    // --- the work modes ---
    WorkModes& workModes() { return modes_; }
    // The toolbar a work mode shows, placed in the band of the mode toolbars.
    void registerModeToolbar(WorkMode mode, QWidget* toolbar, ToolbarReport report = {});
    // The size and visibility of a mode's toolbar as its part reports them.
    QSize toolbarSize(WorkMode mode) const;
    bool toolbarShown(WorkMode mode) const;

    // --- the video ---
    // The layers painted over the live picture.
    camera::LayerStack& videoLayers() { return layers_; }
    // The widget the camera paints into; set by the part that owns the camera.
    void setVideoSurface(QWidget* surface) { surface_ = surface; }
    QWidget* videoSurface() const { return surface_; }
    // `input` gets the mouse and keys of the video while `mode` is down.
    void claimVideoInput(WorkMode mode, VideoInput& input);
    VideoInput* videoInput(WorkMode mode) const;

    // --- keys ---
    // What a key of the key table does; the release half only for held keys.
    void setKeyHandler(KeyAction action, std::function<void()> press,
                       std::function<void()> release = {});
    bool runKeyPress(KeyAction action) const;
    void runKeyRelease(KeyAction action) const;

    // --- messages and dialogs ---
    // The program's message box with texts from the language file; `detail`
    // is added on its own line (a file name, the system's reason).
    platform::MsgResult showMessage(const char* textKey, const char* captionKey,
                                    platform::MsgButtons buttons, platform::MsgIcon icon,
                                    const QString& detail = {});
    // Centres a dialog on the screen the main window is on.
    void placeDialog(QWidget& dialog) const;

signals:
    // After every language pass; `changed` when the language differs from
    // the one applied before.
    void languageApplied(const QString& language, bool changed);
    // The camera is about to be disconnected: release what holds its picture.
    void aboutToDisconnect();
    // The window took a new size: the video area and whether the layout is
    // the video-only one.
    void videoAreaChanged(QRect video, bool single);
    // A file of the picture library was written or removed (a captured or
    // saved still, a recording, a deletion): whoever lists the library
    // shows it.
    void libraryChanged(const QString& path);
    // The action rules were applied; windows of parts that follow the
    // rules (the image viewer's menu) read the table now.
    void actionsApplied(const app::ActionTable& table);

private:
    struct KeyHandler {
        std::function<void()> press;
        std::function<void()> release;
    };

    TMainForm& window_;
    ProgramState& state_;
    WorkModes& modes_;
    const platform::Clock& clock_;
    FeatureSet features_;
    std::map<std::type_index, void*> services_;
    std::map<RuleInput, std::function<bool()>> ruleInputs_;
    std::map<WorkMode, ToolbarReport> toolbarReports_;
    std::map<WorkMode, VideoInput*> videoInputs_;
    std::map<KeyAction, KeyHandler> keys_;
    camera::LayerStack layers_;
    QPointer<QWidget> surface_;
    bool updateQueued_ = false;
};

} // namespace app
