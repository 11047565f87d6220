#include "app/MainForm.h"

#include "app/MainWindowTables.h"
#include "app/ProcessState.h"
#include "app/UserSettings.h"

#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "measure/Labels.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <exception>
#include <functional>

namespace app {

namespace {

const QString kTitle = QStringLiteral("KQ12-CAM Viewer");

// Runs one step of the start or the shutdown so that a failure in it is
// logged and the next step still runs.
bool runGuarded(const char* where, const std::function<bool()>& step) {
    try {
        return step();
    } catch (const std::exception& e) {
        platform::DiagnosticLog::append(
            QStringLiteral("Exception Error at %1: %2").arg(QLatin1String(where), e.what()));
    } catch (...) {
        platform::DiagnosticLog::append(
            QStringLiteral("Exception Error at %1").arg(QLatin1String(where)));
    }
    return false;
}

void centreOnScreen(QWidget* w) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
}

} // namespace

TMainForm::TMainForm(StartupHooks& hooks, const platform::Clock& clock, QWidget* parent)
    : QMainWindow(parent), hooks_(hooks), clock_(clock) {
    ProcessState& state = processState();
    setObjectName(QStringLiteral("MainForm"));

    // 1. Invisible, Normal size, centred.
    setVisible(false);
    resize(806, 600);
    centreOnScreen(this);

    // 3. Regions, with the camera component in the video host.
    buildRegions();
    buildMenu();
    runGuarded("createVideoComponent", [&] {
        hooks_.createVideoComponent(videoHost_);
        return true;
    });

    // 4. Button pictures from beside the executable.
    InitialRun();

    // 6. The other parts' shared tables to their start values.
    runGuarded("clearSharedTables", [&] {
        hooks_.clearSharedTables();
        return true;
    });

    // 8, 9. Title, data folders and the settings record.
    setWindowTitle(kTitle);
    const SettingsStartReport report = loadUserSettings(state, clock_);
    if (!report.folderFailures.isEmpty())
        showFolderFailures(report.folderFailures);

    // 10. Menu checks from the record.
    if (QAction* a = findChild<QAction*>(QStringLiteral("AutoSave"))) {
        a->setChecked(state.DefData.AutoSave);
        state.AutoSaveOn = a->isChecked();
    }
    if (QAction* a = findChild<QAction*>(QStringLiteral("SetMJPGPreview")))
        a->setChecked(state.DefData.MJPG_2M);

    // Measurement labels start with the stored options, clamped to their ranges.
    {
        const DefDataRecord& d = state.DefData;
        measure::CurrentLabelOptions = measure::labelOptionsFromSettings(
            {d.SMI_TextColor, d.SMI_Precision, d.SMI_DisplayUnit, d.SMI_Line, d.SMI_Polygon,
             d.SMI_Circle, d.SMI_Ellipse, d.SMI_Arc, d.SMI_Arch, d.SMI_DispInfoPosition});
    }

    // 11. Stored preview format (camera default when damaged).
    const PreviewFormat format = previewFormatFromSettings(state.DefData);
    if (!state.DefData.FMT_MediaSubType.isEmpty() && format.subtype.isNull())
        platform::DiagnosticLog::append(
            QStringLiteral("Settings: preview subtype \"%1\" is not a GUID, camera default used")
                .arg(state.DefData.FMT_MediaSubType.left(64)));
    runGuarded("applyPreviewFormat", [&] {
        hooks_.applyPreviewFormat(format);
        return true;
    });

    // 12, 13. Profile check, folders and language.
    UpdateInterface(applyProfileAndLanguage(state));

    // 14. Gallery on its JPG tab.
    runGuarded("fillGallery", [&] {
        hooks_.fillGallery(state.CurJpgPath);
        return true;
    });

    // 15, 16. Interface defaults, renderer check, monitors.
    runGuarded("applyInterfaceDefaults", [&] {
        hooks_.applyInterfaceDefaults(*this);
        return true;
    });
    runGuarded("videoRendererUsable", [&] {
        state.VmrAvailable = hooks_.videoRendererUsable().value_or(true);
        return true;
    });
    runGuarded("enumerateMonitors", [&] {
        hooks_.enumerateMonitors();
        return true;
    });

    // 17. Stored window size.
    applyStoredWindowSize();

    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(100);
    connect(idleTimer_, &QTimer::timeout, this, &TMainForm::UpdateActions);
    idleTimer_->start();
    UpdateActions();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
    ProcessState& state = processState();
    runGuarded("InitialGuid", [&] {
        // Watchers report from their own thread; the search touches widgets,
        // so it always runs on this window's thread.
        hooks_.startDeviceWatcher([this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const bool wasFound = processState().DeviceFound;
                    ReSearchDevice();
                    if (wasFound && !processState().DeviceFound && processState().DeviceConnected)
                        Connect_BtnClick();
                },
                Qt::QueuedConnection);
        });
        return true;
    });
    runGuarded("createExtensionChannel", [&] {
        hooks_.createExtensionChannel();
        return true;
    });
    if (!state.DeviceFound)
        ReSearchDevice();

    // A missing icon only leaves the window with the default one.
    const QString iconPath = platform::assetPath(QStringLiteral("Bitmap/Icon.ico"));
    const QIcon icon(iconPath);
    if (icon.availableSizes().isEmpty())
        platform::DiagnosticLog::append(QStringLiteral("No program icon at %1").arg(iconPath));
    else {
        setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }
    LabLanguage_CaptionSet();
}

QAbstractButton* TMainForm::mainButton(const QString& name) const {
    for (QToolButton* b : buttons_)
        if (b && b->objectName() == name)
            return b;
    return nullptr;
}

bool TMainForm::ReSearchDevice() {
    bool found = false;
    runGuarded("ReSearchDevice", [&] {
        found = hooks_.searchDevice().value_or(false);
        return true;
    });
    processState().DeviceFound = found;
    LabLanguage_CaptionSet();
    UpdateActions();
    return found;
}

void TMainForm::Connect_BtnClick() {
    runGuarded("Connect_BtnClick", [&] {
        if (!hooks_.connectClicked())
            platform::DiagnosticLog::append(QStringLiteral("Connect: no camera component"));
        return true;
    });
    UpdateActions();
}

bool TMainForm::SysInfoUserSet() {
    return app::SysInfoUserSet(processState());
}

void TMainForm::showFolderFailures(const QStringList& failures) {
    QString text = lang::text(QStringLiteral("DataFolderFailed_MsgBox"));
    if (text.isEmpty())
        text = QStringLiteral("The data folders could not be created. Pictures, videos and "
                              "settings cannot be saved until this is fixed.");
    platform::ShowMessageBox(text + QStringLiteral("\n\n") + failures.join(u'\n'),
                             lang::text(QStringLiteral("ErrorTitle_MsgBox")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

void TMainForm::UpdateInterface(const QString& language) {
    ProcessState& state = processState();
    languageChanged_ = false;
    lang::setCurrentLanguage(language);
    for (QAction* a : languageGroup_->actions())
        for (const lang::LanguageInfo& l : lang::languageTable())
            if (a->objectName() == QLatin1String(l.menuItem) && language == QLatin1String(l.name))
                a->setChecked(true);
    languageChanged_ = language != state.DefData.Language;
    state.DefData.Language = language;
    appliedLanguage_ = language;
    setWindowTitle(kTitle);

    // Captions of the menu, hints of the tool buttons. A key the language
    // file lacks keeps the layout's own caption rather than a blank item.
    for (QAction* a : findChildren<QAction*>()) {
        if (a->objectName().isEmpty())
            continue;
        const QString caption = lang::text(a->objectName() + QStringLiteral("->Caption"));
        if (!caption.isEmpty())
            a->setText(caption);
    }
    for (QToolBar* bar : findChildren<QToolBar*>())
        for (QAction* a : bar->actions()) {
            const QString hint = lang::text(a->objectName() + QStringLiteral("->Hint"));
            if (!hint.isEmpty())
                a->setToolTip(hint);
        }
    BtnLanguage_HintSet();
    LabLanguage_CaptionSet();
    runGuarded("languageApplied", [&] {
        hooks_.languageApplied(language);
        return true;
    });
}

void TMainForm::BtnLanguage_HintSet() {
    const auto rows = mainButtonTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        QString key = QLatin1String(rows[i].name);
        if (key == QLatin1String("Connect_Btn") && processState().DeviceConnected)
            key = QStringLiteral("DisConnect_Btn");
        const QString hint = lang::text(key);
        buttons_[i]->setToolTip(hint);
        holders_[i]->setToolTip(hint);
    }
}

void TMainForm::LabLanguage_CaptionSet() {
    if (!foundLabel_)
        return;
    foundLabel_->setText(lang::text(processState().DeviceFound
                                        ? QStringLiteral("DeviceToFound_Lab")
                                        : QStringLiteral("DeviceNotToFound_Lab")));
}

void TMainForm::UpdateActions() {
    const ProcessState& state = processState();
    if (state.AppClosing)
        return;
    // Start values of the rules; the parts that own the still and the
    // video refine them in their updateActions hook below.
    const bool live = state.DeviceConnected || state.VideoPlaying;
    const std::pair<const char*, bool> visible[] = {
        {"Connect_Btn", state.DeviceFound},
        {"CaptureImage_Btn", live},
        {"SaveImage_Btn", false},
        {"EditorImage_Btn", false},
        {"DelViewVideo_Btn", false},
        {"RecordVideo_Btn", state.DeviceConnected},
        {"PlayVideo_Btn", true},
        {"ImageProcess_Btn", false},
        {"PrinterImage_Btn", false},
        {"Exit_Btn", true},
    };
    for (const auto& [name, show] : visible)
        if (QAbstractButton* b = mainButton(QLatin1String(name)))
            b->setVisible(show);
    if (startPanel_)
        startPanel_->setVisible(!state.DeviceConnected);
    showConnectState(state.DeviceConnected);
    runGuarded("updateActions", [&] {
        hooks_.updateActions(*this);
        return true;
    });
    // A placeholder shows wherever its button is hidden.
    for (size_t i = 0; i < buttons_.size(); ++i)
        holders_[i]->setVisible(buttons_[i]->isHidden());
}

// The connect button shows what a click will do: "disconnect.bmp" and the
// "DisConnect_Btn" hint while connected.
void TMainForm::showConnectState(bool connected) {
    if (connectShownConnected_ == connected)
        return;
    connectShownConnected_ = connected;
    QAbstractButton* b = mainButton(QStringLiteral("Connect_Btn"));
    if (!b)
        return;
    b->setIcon(mainButtonPicture(
        connected ? QStringLiteral("disconnect.bmp") : QStringLiteral("connect.bmp"),
        connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"), false));
    b->setToolTip(
        lang::text(connected ? QStringLiteral("DisConnect_Btn") : QStringLiteral("Connect_Btn")));
}

void TMainForm::NNormal_ScreenClick() {
    ProcessState& state = processState();
    setWindowState(Qt::WindowNoState);
    resize(806, 600);
    centreOnScreen(this);
    if (QAction* a = findChild<QAction*>(QStringLiteral("NNormal_Screen")))
        a->setChecked(true);
    state.WindowSizeMode = 0;
    state.DefData.MainWindowsSize = 0;
    coverPanel_->hide();
    returnButton_->hide();
    returnHolder_->hide();
}

void TMainForm::applyStoredWindowSize() {
    const int code = processState().DefData.MainWindowsSize;
    if (code >= 1 && code <= 12 && hooks_.applyWindowSize(code))
        return;
    NNormal_ScreenClick();
}

void TMainForm::Exit_BtnClick() {
    if (closed_)
        return;
    if (hooks_.whetherSaveImageMessage() == SaveOffer::SaveFailed)
        return; // the unsaved still stays on screen
    const platform::MsgResult answer =
        platform::ShowMessageBox(lang::text(QStringLiteral("WhetherExitKQ_MsgBox")),
                                 lang::text(QStringLiteral("AttentionTitle_MsgBox")),
                                 platform::MsgButtons::OkCancel, platform::MsgIcon::Attention);
    if (answer != platform::MsgResult::Ok)
        return;
    exitConfirmed_ = true;
    close();
    exitConfirmed_ = false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    // The close box gets the same offer to save as Exit, but no
    // confirmation; Exit has asked both already.
    if (!exitConfirmed_ && hooks_.whetherSaveImageMessage() == SaveOffer::SaveFailed) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    closed_ = true;
    ProcessState& state = processState();
    failedShutdownSteps_.clear();
    idleTimer_->stop();

    struct Step {
        const char* name;
        std::function<bool()> run;
    };
    const Step steps[] = {
        {"AppClosing",
         [&] {
             state.AppClosing = true;
             return hooks_.raiseSearchStop();
         }},
        {"SysInfoUserSet", [&] { return SysInfoUserSet(); }},
        {"closePlayer", [&] { return hooks_.closePlayer(); }},
        {"DisconnectSequence", [&] { return hooks_.disconnectSequence(); }},
        {"stopWorkerThreads", [&] { return hooks_.stopWorkerThreads(); }},
        {"stopGalleryTimer", [&] { return hooks_.stopGalleryTimer(); }},
        {"deleteExtensionChannel", [&] { return hooks_.deleteExtensionChannel(); }},
        {"releaseCameraComponent",
         [&] {
             const bool ok = hooks_.releaseCameraComponent();
             // The panels and the camera component go last.
             delete startPanel_;
             startPanel_ = nullptr;
             foundLabel_ = nullptr;
             delete coverPanel_;
             coverPanel_ = nullptr;
             delete videoHost_;
             videoHost_ = nullptr;
             return ok;
         }},
    };
    for (const Step& step : steps)
        if (!runGuarded(step.name, step.run)) {
            failedShutdownSteps_ << QLatin1String(step.name);
            platform::DiagnosticLog::append(
                QStringLiteral("Shutdown: %1 failed").arg(QLatin1String(step.name)));
        }
}

} // namespace app
