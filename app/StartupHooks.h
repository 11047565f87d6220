#pragma once

// How the other parts of the program take part in the start and the
// shutdown of the main window without changing their order. Each part
// registers one StartupHooks object; the main window calls every registered
// object, in registration order, at each step. Every method has a
// do-nothing default, so a part overrides only the steps it owns.

#include "app/DefData.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace app {

class TMainForm;

// The windows of the program in the order the process creates them.
enum class FormId {
    TMainForm,
    TLogoForm,
    TAboutKQDlg,
    TCompressorFilterDlg,
    TImageViewForm,
    TSetRulerDlg,
    TNewScaleNameDlg,
    TShowMeasureInfoDlg,
    TMessageBoxDlg,
    TCalibrateWindow,
    TTimingCapDlg,
    TVid2ImgDlg,
    TImg2VidDlg,
    TToolInfoDlg,
    TMeasInfoForm,
    TRemoteControl_Dlg,
};
const std::vector<FormId>& formCreationOrder();
const char* formName(FormId id);

// The answer of the offer to save an unsaved still before it is lost.
enum class SaveOffer {
    NothingToSave, // no still, or it is saved already
    Saved,
    Declined,   // the user chose not to save it
    SaveFailed, // the user wanted it saved and the save failed: keep it open
};

class StartupHooks {
public:
    virtual ~StartupHooks() = default;

    // --- main window constructor ---
    // The camera component goes into this 400 by 300 host ("VideoWindow").
    virtual void createVideoComponent(QWidget* /*videoHost*/) {}
    // Compare, overlay, measurement and device-control state to start values.
    virtual void clearSharedTables() {}
    // The stored preview format (null subtype and 0 by 0: camera default).
    virtual void applyPreviewFormat(const PreviewFormat& /*format*/) {}
    // The language was applied to the main window.
    virtual void languageApplied(const QString& /*language*/) {}
    // Gallery starts on its JPG tab with this folder.
    virtual void fillGallery(const QString& /*jpgFolder*/) {}
    // Toolbar places and hidden items of the main window.
    virtual void applyInterfaceDefaults(TMainForm& /*form*/) {}
    // Whether the video renderer is usable; nullopt: this part cannot tell.
    virtual std::optional<bool> videoRendererUsable() { return std::nullopt; }
    virtual void enumerateMonitors() {}
    // Applies a stored window size 1 to 12; true when this part did.
    virtual bool applyWindowSize(int /*code*/) { return false; }

    // --- creation handler ---
    // Start watching for video devices coming and going.
    virtual void startDeviceWatcher(std::function<void()> /*devicesChanged*/) {}
    virtual void createExtensionChannel() {}
    // Searches for a supported camera and rebuilds the "Devices" menu;
    // nullopt: this part does not search.
    virtual std::optional<bool> searchDevice() { return std::nullopt; }

    // --- process start, after the main window, in formCreationOrder() ---
    virtual void createForm(FormId /*id*/, TMainForm& /*form*/) {}

    // --- main window actions ---
    // The connect button; true when this part handled it.
    virtual bool connectClicked() { return false; }
    // Idle-time show/hide/enable rules of this part's controls.
    virtual void updateActions(TMainForm& /*form*/) {}
    // Offers to save an unsaved view still.
    virtual SaveOffer whetherSaveImageMessage() { return SaveOffer::NothingToSave; }

    // --- shutdown, in FormClose order; false reports a failed step ---
    virtual bool raiseSearchStop() { return true; }
    virtual bool closePlayer() { return true; }
    virtual bool disconnectSequence() { return true; }
    // Asks every worker thread to stop and joins it before returning; also
    // closes the tool-information dialog.
    virtual bool stopWorkerThreads() { return true; }
    virtual bool stopGalleryTimer() { return true; }
    // Deletes the extension channel and closes the camera library.
    virtual bool deleteExtensionChannel() { return true; }
    // The camera component lets go of its devices before it is destroyed.
    virtual bool releaseCameraComponent() { return true; }
};

// Calls every member in order; see each method for how answers combine.
class StartupHookList final : public StartupHooks {
public:
    StartupHookList() = default;
    explicit StartupHookList(std::vector<std::shared_ptr<StartupHooks>> hooks);
    void add(std::shared_ptr<StartupHooks> hooks);

    void createVideoComponent(QWidget* videoHost) override;
    void clearSharedTables() override;
    void applyPreviewFormat(const PreviewFormat& format) override;
    void languageApplied(const QString& language) override;
    void fillGallery(const QString& jpgFolder) override;
    void applyInterfaceDefaults(TMainForm& form) override;
    std::optional<bool> videoRendererUsable() override; // first answer
    void enumerateMonitors() override;
    bool applyWindowSize(int code) override; // first that applies
    void startDeviceWatcher(std::function<void()> devicesChanged) override;
    void createExtensionChannel() override;
    std::optional<bool> searchDevice() override; // any found
    void createForm(FormId id, TMainForm& form) override;
    bool connectClicked() override; // first that handles
    void updateActions(TMainForm& form) override;
    SaveOffer whetherSaveImageMessage() override; // first that has a still
    bool raiseSearchStop() override;              // all succeed
    bool closePlayer() override;
    bool disconnectSequence() override;
    bool stopWorkerThreads() override;
    bool stopGalleryTimer() override;
    bool deleteExtensionChannel() override;
    bool releaseCameraComponent() override;

private:
    bool all(bool (StartupHooks::*step)());
    std::vector<std::shared_ptr<StartupHooks>> hooks_;
};

// The parts of this build register here before the main window is built.
void registerStartupHooks(std::shared_ptr<StartupHooks> hooks);
std::vector<std::shared_ptr<StartupHooks>> registeredStartupHooks();

} // namespace app
