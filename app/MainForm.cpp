#include "app/MainForm.h"

#include "app/ImageSizeMenu.h"
#include "app/KeyFilter.h"
#include "app/MainWindowTables.h"
#include "app/MenuCommand.h"
#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/WorkModes.h"

#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "lang/Retranslate.h"
#include "platform/Clock.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <exception>
#include <functional>
#include <malloc.h>
#include <string>

namespace app {

namespace {

const QString kTitle = QStringLiteral("KQ12-CAM Viewer");

// Runs one step of the start or the shutdown so that a failure in it is
// logged and the next step still runs.
bool runGuarded(const QString& where, const std::function<bool()>& step) {
    try {
        return step();
    } catch (const std::exception& e) {
        platform::DiagnosticLog::append(
            QStringLiteral("Exception Error at %1: %2").arg(where, QString::fromUtf8(e.what())));
    } catch (...) {
        platform::DiagnosticLog::append(QStringLiteral("Exception Error at %1").arg(where));
    }
    return false;
}

} // namespace

// Built once from the menu and mode tables, so a new row is translated
// without a second list to keep.
std::span<const lang::TextBinding> mainWindowTexts() {
    static const auto table = [] {
        static std::vector<std::string> keys;
        std::vector<std::pair<const char*, const char*>> rows; // name, property
        for (const MenuRow& row : mainMenuTable()) {
            // An item without a caption (the KQ06 distance text) is written
            // by its part, not by the language.
            if (!row.name || !*row.caption)
                continue;
            const bool isMenu = row.kind == MenuRow::Menu || row.kind == MenuRow::SubMenu;
            rows.emplace_back(row.name, isMenu ? "title" : "caption");
        }
        for (const lang::LanguageInfo& l : lang::languageTable())
            rows.emplace_back(l.menuItem, "caption");
        const size_t captions = rows.size();
        for (const WorkModeRow& row : workModeTable())
            rows.emplace_back(row.button, "toolTip");
        keys.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys.push_back(std::string(rows[i].first) + (i < captions ? "->Caption" : "->Hint"));
        std::vector<lang::TextBinding> bindings;
        for (size_t i = 0; i < rows.size(); ++i)
            bindings.push_back({rows[i].first, keys[i].c_str(), rows[i].second});
        return bindings;
    }();
    return table;
}

TMainForm::TMainForm(ProgramState& state, PartList parts, const platform::Clock& clock,
                     QWidget* parent)
    : QMainWindow(parent), state_(state), clock_(clock), parts_(std::move(parts)) {
    setObjectName(QStringLiteral("MainForm"));
    setVisible(false);
    setWindowTitle(kTitle);

    buildRegions();
    buildMenu();
    resolveRuleTargets();
    bench_ = std::make_unique<Workbench>(*this, state_, *modes_, clock_);

    // The data folders and the settings record.
    const SettingsStartReport report = loadUserSettings(state_.settings(), clock_);
    if (!report.folderFailures.isEmpty())
        showFolderFailures(report.folderFailures);

    // Profile check, stored folders and the language.
    UpdateInterface(applyProfileAndLanguage(state_.settings()));

    keys_ = new KeyFilter(
        *this, *bench_,
        [this] {
            std::vector<MenuCommand*> order;
            for (const MenuRow& row : mainMenuTable())
                if (row.shortcut && row.name)
                    order.push_back(
                        static_cast<MenuCommand*>(commands_.at(QLatin1String(row.name))));
            return order;
        },
        [this] {
            KeyConditions now;
            now.connected = state_.deviceConnected();
            now.captureOffered = applied_.flags("CaptureImage_Btn").visible.value_or(false) &&
                                 bench_->features().test(size_t(Feature::Capture));
            now.kq06Remote = state_.kq06RemoteOn();
            now.kq06OrKq12 = state_.isKQ06() || state_.isKQ12();
            now.kq06ToolbarVisible = bench_->toolbarShown(WorkMode::DeviceCtrl);
            return now;
        });
    // Keys of neither the menus nor the key table go to the part that
    // claims the video in the current work mode.
    keys_->setClaimedKeys([this](QKeyEvent& event) {
        VideoInput* input = bench_->videoInput(state_.workMode());
        return input && input->keyPress(event);
    });

    connect(&state_, &ProgramState::deviceFoundChanged, this, [this] { LabLanguage_CaptionSet(); });
    connect(&state_, &ProgramState::deviceConnectedChanged, this, [this] {
        BtnLanguage_HintSet();
        InitialRun();
    });
    connect(&state_, &ProgramState::pictureSizeChanged, this, [this] {
        newFormatSinceByResolution_ = true;
        ImageSizeMI_InfoSet();
        PictureSizeChanged();
    });

    // The parts, in their order.
    for (const auto& part : parts_)
        runGuarded(QString::fromLatin1(part->name()), [&] {
            part->attach(*bench_);
            return true;
        });

    qApp->installEventFilter(this); // drags of an oversize video

    // A screen that changes size changes which window sizes fit.
    if (QScreen* s = QGuiApplication::primaryScreen())
        connect(s, &QScreen::geometryChanged, bench_.get(), &Workbench::requestActionsUpdate);

    applyStoredWindowSize();
    UpdateActions();
}

TMainForm::~TMainForm() {
    // The parts hold pointers into the window; they go before its widgets.
    parts_.clear();
}

QWidget* TMainForm::region(Region which) const {
    switch (which) {
    case Region::Client:
        return client_;
    case Region::VideoHost:
        return videoHost_;
    case Region::StartPanel:
        return startPanel_;
    case Region::ViewPanel:
        return viewPanel_;
    case Region::ViewImage:
        return viewImage_;
    case Region::Gallery:
        return gallery_;
    case Region::Cover:
        return coverPanel_;
    }
    return nullptr;
}

QAbstractButton* TMainForm::mainButton(const QString& name) const {
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

QAction* TMainForm::command(const QString& name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : it->second;
}

QMenu* TMainForm::menu(const QString& name) const {
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void TMainForm::FormCreate() {
    for (const auto& part : parts_)
        runGuarded(QString::fromLatin1(part->name()) + QStringLiteral(".start"), [&] {
            part->start();
            return true;
        });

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
    UpdateActions();
}

void TMainForm::showFolderFailures(const QStringList& failures) {
    bench_->showMessage("DataFolderFailed_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                        platform::MsgIcon::Error, QStringLiteral("\n") + failures.join(u'\n'));
}

// Applies a language to the main window and, through the workbench's
// signal, to every part. `Language` takes the name only once the pass ran,
// so a broken language file can never leave a half-applied name stored.
void TMainForm::UpdateInterface(const QString& language) {
    ProcessState& settings = state_.settings();
    const bool changed = language != settings.DefData.Language;
    lang::setCurrentLanguage(language);
    for (const auto& [name, item] : languageItems_)
        if (name == language)
            item->setChecked(true);
    applyLanguageFont();
    applyQtTranslation(language);
    setWindowTitle(kTitle);

    const QStringList missing = lang::Retranslate(*this, mainWindowTexts());
    for (const QString& name : missing)
        platform::DiagnosticLog::append(QStringLiteral("Language pass: no control %1").arg(name));
    // The return button's hint is the "Normal" item's caption.
    const QString normal =
        lang::textOr(QStringLiteral("NNormal_Screen->Caption"), QStringLiteral("Normal"));
    returnButton_->setToolTip(normal);
    returnHolder_->setToolTip(normal);
    BtnLanguage_HintSet();
    LabLanguage_CaptionSet();
    ImageSizeMI_InfoSet();
    InitialRun(); // the captions on the button pictures
    if (bench_)
        emit bench_->languageApplied(language, changed);

    settings.DefData.Language = language;
    appliedLanguage_ = language;
}

// Qt's own texts (the file, colour and print dialogs, "Strg+O" for a German
// shortcut) in the same language, when the system has them.
void TMainForm::applyQtTranslation(const QString& language) {
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_);
        delete qtTranslator_;
        qtTranslator_ = nullptr;
    }
    for (const lang::LanguageInfo& l : lang::languageTable()) {
        if (language != QLatin1String(l.name) || language == QLatin1String("English"))
            continue;
        auto* translator = new QTranslator(this);
        const QLocale locale(QLatin1String(l.posixLocale));
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            qtTranslator_ = translator;
        } else {
            delete translator;
        }
    }
}

// The language's font: its face when the system has it. A charset that is
// missing or not a number is logged and otherwise ignored; it never stops
// the language pass.
void TMainForm::applyLanguageFont() {
    const lang::LanguageFont font = lang::currentFont();
    if (!font.charsetValid)
        platform::DiagnosticLog::append(
            QStringLiteral("Language %1: Font->Charset is missing or not a number")
                .arg(lang::currentLanguage()));
    QFont base = QApplication::font();
    if (!font.name.isEmpty() && QFontDatabase::hasFamily(font.name))
        base.setFamilies({font.name});
    else
        base.setFamilies({QStringLiteral("Sans Serif")});
    QApplication::setFont(base);
}

// The "Image Size" items show the sizes the live picture can be saved at.
void TMainForm::ImageSizeMI_InfoSet() {
    const QSize picture = state_.pictureSize();
    if (picture.isEmpty())
        return;
    const auto items = imageSizeItems(picture.width(), picture.height());
    for (size_t i = 0; i < items.size(); ++i) {
        resizeItems_[i]->setCaption(items[i].caption);
        resizeItems_[i]->setVisible(items[i].visible);
    }
}

void TMainForm::BtnLanguage_HintSet() {
    for (const MainButton& b : mainButtons_) {
        const QString key = b.button == connectButton_ && state_.deviceConnected()
                                ? QStringLiteral("DisConnect_Btn")
                                : QLatin1String(b.name);
        const QString hint = lang::textOr(key);
        b.button->setToolTip(hint);
        b.holder->setToolTip(hint);
    }
}

void TMainForm::LabLanguage_CaptionSet() {
    if (!foundLabel_)
        return;
    foundLabel_->setText(lang::textOr(state_.deviceFound()
                                          ? QStringLiteral("DeviceToFound_Lab")
                                          : QStringLiteral("DeviceNotToFound_Lab")));
}

void TMainForm::UpdateActions() {
    if (state_.appClosing() || closed_)
        return;
    ActionInputs in = actionInputsOf(state_);
    in.features = bench_->features();
    for (size_t i = 0; i < kRuleInputCount; ++i)
        in.setInput(RuleInput(i), bench_->ruleInput(RuleInput(i)));
    in.screen = screenSize();
    for (const WorkModeRow& row : workModeTable())
        if (modes_->hasToolbar(row.mode))
            in.modesWithToolbar.insert(row.mode);
    const ActionTable t = app::UpdateActions(in);

    for (const auto& [name, flags] : t.items) {
        const auto target = ruleTargets_.find(name);
        if (target == ruleTargets_.end())
            continue;
        if (QWidget* widget = target->second.widget) {
            if (flags.visible)
                widget->setVisible(*flags.visible);
            if (flags.enabled)
                widget->setEnabled(*flags.enabled);
            continue;
        }
        QAction* action = target->second.action;
        if (flags.visible)
            action->setVisible(*flags.visible);
        if (flags.enabled) {
            if (auto* c = qobject_cast<MenuCommand*>(action))
                c->setCommandEnabled(*flags.enabled);
            else
                action->setEnabled(*flags.enabled);
        }
    }
    startPanel_->setVisible(t.startPanelVisible);
    logoImage_->setVisible(t.logoVisible);
    coverPanel_->setVisible(t.coverVisible);
    changeModeToolBar_->setVisible(t.modeBarVisible);
    applied_ = t;
    if (t.pressMode && state_.workMode() != *t.pressMode)
        modes_->choose(*t.pressMode); // changes the state; the rules run again
    for (const WorkModeRow& row : workModeTable())
        if (QWidget* bar = modes_->toolbar(row.mode))
            bar->setVisible(t.shownToolbar == row.mode);
    emit bench_->actionsApplied(applied_);
}

QSize TMainForm::screenSize() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1920, 1080);
}

void TMainForm::Exit_BtnClick() {
    if (closed_)
        return;
    for (const auto& part : parts_)
        if (part->offerToSave() == SaveOffer::SaveFailed)
            return; // the unsaved still stays on screen
    const platform::MsgResult answer =
        bench_->showMessage("WhetherExitKQ_MsgBox", "AttentionTitle_MsgBox",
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
    if (!exitConfirmed_)
        for (const auto& part : parts_)
            if (part->offerToSave() == SaveOffer::SaveFailed) {
                event->ignore();
                return;
            }
    FormClose();
    event->accept();
}

void TMainForm::FormClose() {
    closed_ = true;
    failedShutdownSteps_.clear();
    keys_->releaseHeldKey();

    struct Step {
        const char* name;
        std::optional<ShutdownStep> step; // nothing: the settings write
    };
    const Step steps[] = {
        {"StopSearch", ShutdownStep::StopSearch},
        {"SysInfoUserSet", std::nullopt},
        {"ClosePlayer", ShutdownStep::ClosePlayer},
        {"DisconnectSequence", ShutdownStep::Disconnect},
        {"StopWorkers", ShutdownStep::StopWorkers},
        {"StopTimers", ShutdownStep::StopTimers},
        {"CloseDeviceChannel", ShutdownStep::CloseDeviceChannel},
        {"ReleaseCamera", ShutdownStep::ReleaseCamera},
    };
    state_.setAppClosing();
    for (const Step& s : steps) {
        bool ok = true;
        if (!s.step) {
            ok = runGuarded(QLatin1String(s.name), [&] {
                return SysInfoUserSet(state_.settings(), SettingsWrite::AtClose);
            });
        } else {
            for (const auto& part : parts_)
                ok = runGuarded(QLatin1String(s.name) + u':' + QLatin1String(part->name()),
                                [&] { return part->shutdown(*s.step); }) &&
                     ok;
        }
        if (!ok) {
            failedShutdownSteps_ << QLatin1String(s.name);
            platform::DiagnosticLog::append(
                QStringLiteral("Shutdown: %1 failed").arg(QLatin1String(s.name)));
        }
    }
    // Memory the camera's buffers held goes back to the system.
    malloc_trim(0);
}

} // namespace app
