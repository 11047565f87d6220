#pragma once

// The main window: a thin shell. It builds its regions and its menu from
// tables, runs the start and the shutdown in their fixed order, applies the
// language, the window sizes and the action rules, and dispatches keys.
// Everything else comes from the parts attached to its workbench.

#include "app/ActionRules.h"
#include "app/Part.h"
#include "app/WindowSizes.h"
#include "app/Workbench.h"

#include "lang/Retranslate.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMouseEvent;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTranslator;

namespace platform {
class Clock;
}

namespace app {

class KeyFilter;
class MenuCommand;
class ProgramState;
class WorkModes;

// The main window's own texts: every menu item's caption, every menu's
// title, the mode buttons' hints.
std::span<const lang::TextBinding> mainWindowTexts();

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    using PartList = std::vector<std::unique_ptr<Part>>;

    // Builds the window, loads the settings, applies the language, attaches
    // the parts in list order and takes the stored window size.
    TMainForm(ProgramState& state, PartList parts, const platform::Clock& clock,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Creation step: every part starts (device watcher, device search),
    // then the icon and the found label.
    void FormCreate();

    void Exit_BtnClick();
    void UpdateInterface(const QString& language);
    // Applies the action rules to the controls now.
    void UpdateActions();
    // The handler of a "Window" size item (also the stored size at start,
    // the return button and the restore after a maximize).
    void applyWindowSize(int code);
    // Sizes may have changed what fits: a new picture size (By Resolution)
    // or another screen.
    void PictureSizeChanged();

    Workbench& workbench() { return *bench_; }
    const PartList& parts() const { return parts_; }
    ProgramState& state() { return state_; }
    QWidget* region(Region which) const;
    QAbstractButton* mainButton(const QString& name) const;
    QAction* command(const QString& name) const;
    QMenu* menu(const QString& name) const;
    const ActionTable& appliedActions() const { return applied_; }
    const WindowLayout& currentLayout() const { return layout_; }
    // Names of the shutdown steps that failed in the last shutdown.
    const QStringList& failedShutdownSteps() const { return failedShutdownSteps_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Workbench;
    void buildRegions();
    void buildMenu();
    void InitialRun();
    void BtnLanguage_HintSet();
    void ImageSizeMI_InfoSet();
    void LabLanguage_CaptionSet();
    void applyLanguageFont();
    void applyQtTranslation(const QString& language);
    void showFolderFailures(const QStringList& failures);
    void applyStoredWindowSize();
    void setWindowSize(int code, bool force);
    void placeButtons(bool single, int clientWidth);
    void placeModeToolbars(bool single, int clientWidth);
    void FormResize(Qt::WindowStates before);
    bool panVideo(QMouseEvent& mouse);
    void FormClose();
    LayoutInputs layoutInputs() const;
    QSize screenSize() const;

    ProgramState& state_;
    const platform::Clock& clock_;
    PartList parts_;
    WorkModes* modes_ = nullptr;
    std::unique_ptr<Workbench> bench_;
    KeyFilter* keys_ = nullptr;

    QScrollArea* scroller_ = nullptr;
    QWidget* client_ = nullptr;
    QWidget* coverPanel_ = nullptr;
    QWidget* videoHost_ = nullptr;
    QWidget* startPanel_ = nullptr;
    QLabel* foundLabel_ = nullptr;
    QWidget* viewPanel_ = nullptr;
    QLabel* viewImage_ = nullptr;
    QLabel* logoImage_ = nullptr;
    QWidget* modeToolBars_ = nullptr;
    QToolBar* changeModeToolBar_ = nullptr;
    QTabWidget* gallery_ = nullptr;
    std::map<QString, QToolButton*> buttons_;
    std::map<QString, QLabel*> holders_;
    std::map<QString, QAction*> commands_;
    std::map<QString, QMenu*> menus_;
    QActionGroup* languageGroup_ = nullptr;
    QActionGroup* windowSizeGroup_ = nullptr;

    // The controls the shell itself drives, found once when the window is
    // built; nothing looks a control up by name after that.
    struct RuleTarget {
        QWidget* widget = nullptr;
        QAction* action = nullptr;
    };
    void resolveRuleTargets();
    std::map<std::string, RuleTarget> ruleTargets_;
    struct MainButton {
        const char* name;
        QToolButton* button;
        QLabel* holder;
    };
    std::vector<MainButton> mainButtons_; // the ten of the top row
    QToolButton* connectButton_ = nullptr;
    QToolButton* returnButton_ = nullptr;
    QLabel* returnHolder_ = nullptr;
    QAction* byResolutionItem_ = nullptr;
    std::array<QAction*, kSizeCodeCount> sizeItems_{};
    std::array<MenuCommand*, 10> resizeItems_{};
    std::vector<std::pair<QString, QAction*>> languageItems_;

    ActionTable applied_;
    WindowLayout layout_;
    int rememberedSizeMode_ = kNormalSize;
    // Dragging a video larger than the screen ("By Resolution").
    bool panning_ = false;
    QPoint panStart_;
    QPoint panVideoStart_;
    bool applyingSize_ = false;
    bool newFormatSinceByResolution_ = true;
    bool exitConfirmed_ = false;
    bool closed_ = false;
    QString appliedLanguage_;
    QTranslator* qtTranslator_ = nullptr;
    QStringList failedShutdownSteps_;
};

} // namespace app
