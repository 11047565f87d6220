#pragma once

#include "app/StartupHooks.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <optional>

class QAbstractButton;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace platform {
class Clock;
}

namespace app {

// The main window. Its constructor runs the start steps in their fixed
// order; steps owned by other parts of the program go through the hooks.
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(StartupHooks& hooks, const platform::Clock& clock, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Creation handler: device watcher, extension channel, device search,
    // icon and found label.
    void FormCreate();

    void Exit_BtnClick();
    void Connect_BtnClick();
    bool ReSearchDevice();
    bool SysInfoUserSet();
    void UpdateInterface(const QString& language);
    void UpdateActions();

    // The 400 by 300 host of the camera component at (0, 64).
    QWidget* videoHost() const { return videoHost_; }
    QAbstractButton* mainButton(const QString& name) const;
    // Names of the FormClose steps that failed in the last shutdown.
    const QStringList& failedShutdownSteps() const { return failedShutdownSteps_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRegions();
    void buildMenu();
    void InitialRun();
    void BtnLanguage_HintSet();
    void LabLanguage_CaptionSet();
    void NNormal_ScreenClick();
    void applyStoredWindowSize();
    void FormClose();
    void showFolderFailures(const QStringList& failures);
    void showConnectState(bool connected);

    StartupHooks& hooks_;
    const platform::Clock& clock_;

    QWidget* client_ = nullptr;
    QWidget* coverPanel_ = nullptr;
    QWidget* videoHost_ = nullptr;
    QWidget* startPanel_ = nullptr;
    QLabel* startPicture_ = nullptr;
    QLabel* foundLabel_ = nullptr;
    QWidget* viewPanel_ = nullptr;
    QToolButton* returnButton_ = nullptr;
    QLabel* returnHolder_ = nullptr;
    std::array<QToolButton*, 10> buttons_{};
    std::array<QLabel*, 10> holders_{};
    QWidget* modeToolBars_ = nullptr;
    QToolBar* changeModeToolBar_ = nullptr;
    QTabWidget* gallery_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QActionGroup* windowSizeGroup_ = nullptr;
    QTimer* idleTimer_ = nullptr;

    std::optional<bool> connectShownConnected_;
    bool exitConfirmed_ = false;
    bool closed_ = false;
    bool languageChanged_ = false;
    QString appliedLanguage_;
    QStringList failedShutdownSteps_;
};

} // namespace app
