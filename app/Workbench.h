#pragma once

// What the main window hands each part: its regions and buttons, its menu
// commands (found once, when the part attaches; a missing name throws, so a
// test of the whole window catches a typo), the work modes, the program
// state, the key actions and the seams for messages and the calendar.

#include "app/ActionRules.h"
#include "app/Features.h"
#include "app/KeyTable.h"
#include "app/ProgramState.h"

#include "platform/MessageBox.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class QImage;
class QAction;
class QMainWindow;
class QMenu;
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

    WorkModes& workModes() { return modes_; }
    // The toolbar a work mode shows, placed in the band of the mode toolbars.
    void registerModeToolbar(WorkMode mode, QWidget* toolbar);

    // The controls of `feature` come to life once a part provides it.
    void provide(Feature feature);
    const FeatureSet& features() const { return features_; }
    // Re-applies the action rules (coalesced: runs once the current event
    // is handled). State changes do this by themselves.
    void requestActionsUpdate();

    // What a key of the key table does; the release half only for held keys.
    void setKeyHandler(KeyAction action, std::function<void()> press,
                       std::function<void()> release = {});
    bool runKeyPress(KeyAction action) const;
    void runKeyRelease(KeyAction action) const;

    // The program's message box with texts from the language file; `detail`
    // is added on its own line (a file name, the system's reason).
    platform::MsgResult showMessage(const char* textKey, const char* captionKey,
                                    platform::MsgButtons buttons, platform::MsgIcon icon,
                                    const QString& detail = {});

    // Centres a dialog on the screen the main window is on.
    void placeDialog(QWidget& dialog) const;

    // The picture library's services, set by the part that keeps the library
    // and used by others (the measurement saves and copies its drawings
    // through them). Without a library part they do nothing and say so.
    //  - saveStill: saves a picture under the next name of the day (a
    //    measurement drawing with the active scale in its name); the path
    //    written, or nothing when it failed (the saver told the user why).
    //  - captureStill: takes a picture as a new still, as the capture
    //    button does with a camera frame (view, auto save, gallery).
    using StillSaver =
        std::function<std::optional<QString>(const QImage& picture, bool measurementDrawing)>;
    using StillCapturer = std::function<void(const QImage& picture)>;
    void setStillServices(StillSaver saver, StillCapturer capturer);
    std::optional<QString> saveStill(const QImage& picture, bool measurementDrawing) const;
    void captureStill(const QImage& picture) const;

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
    std::map<KeyAction, KeyHandler> keys_;
    StillSaver stillSaver_;
    StillCapturer stillCapturer_;
    bool updateQueued_ = false;
};

} // namespace app
