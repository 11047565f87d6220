// The widgets of the main window, its main menu and where the buttons and
// toolbars go in each layout.

#include "app/MainForm.h"
#include "app/MainWindowTables.h"
#include "app/MenuCommand.h"
#include "app/ProgramState.h"
#include "app/WorkModes.h"

#include "lang/Languages.h"
#include "lang/Retranslate.h"
#include "platform/DiagnosticLog.h"
#include "platform/Paths.h"

#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace app {

namespace {

// A child label placed at a fixed rectangle, with its content centred and the given object name.
QLabel* pictureLabel(QWidget* parent, const char* name, const QRect& place) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Stands in for a picture that is missing beside the executable, so a
// broken install still shows a usable window.
QPixmap labelledTile(const QString& caption, QSize size, bool gray) {
    QPixmap tile(size);
    tile.fill(gray ? QColor(200, 200, 200) : QColor(236, 240, 245));
    QPainter p(&tile);
    p.setPen(gray ? QColor(150, 150, 150) : QColor(40, 60, 90));
    // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel border is
    // drawn inside the tile and not clipped at the far edges.
    p.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    p.drawText(tile.rect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return tile;
}

QPixmap startPicture() {
    QPixmap picture(platform::assetPath(QStringLiteral("Bitmap/Start.bmp")));
    if (!picture.isNull())
        return picture;
    // When Start.bmp is missing, a light tile the size of the start panel with the program title
    // takes its place.
    return labelledTile(QStringLiteral("KQ12-CAM Viewer"), kStartPanelSize, false);
}

QToolButton* mainButtonWidget(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(0, 0, kButtonWidth, kButtonHeight);
    b->setIconSize(QSize(kButtonWidth, kButtonHeight));
    b->setAutoRaise(true);
    // With no focus, the button never takes the keyboard focus, so a Space press is never read as
    // a click on it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    return b;
}

} // namespace

// When the file does not load, the miss is logged and a tile is returned with the caption drawn in
// its middle. The tile is gray when the gray version was asked for.
QPixmap mainButtonPicture(const QString& file, const QString& caption, bool gray) {
    const QString path = platform::assetPath(QStringLiteral("Bitmap/MainButton/") + file);
    QPixmap picture(path);
    if (picture.isNull()) {
        platform::DiagnosticLog::append(QStringLiteral("Missing button picture %1").arg(path));
        return labelledTile(caption, QSize(kButtonWidth, kButtonHeight), gray);
    }
    // The caption goes in the picture's empty bottom band, in the user's
    // language: bold, made smaller (and at last shortened) until it fits.
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    font.setBold(true);
    // The band is 14 pixels tall, starts 17 pixels above the bottom edge and keeps 3 pixels clear
    // on each side. For a picture 64 pixels wide it runs from x 3 to x 60 and is 58 pixels wide.
    const QRect band(3, picture.height() - 17, picture.width() - 6, 14);
    int pixels = 11;
    font.setPixelSize(pixels);
    // The font size steps down from 11 pixels and stops at 8. A caption still too wide at 8 pixels
    // is cut short with an ellipsis when it is drawn.
    while (pixels > 8 && QFontMetrics(font).horizontalAdvance(caption) > band.width())
        font.setPixelSize(--pixels);
    p.setFont(font);
    p.setPen(gray ? QColor(150, 153, 158) : QColor(245, 248, 252));
    p.drawText(band, Qt::AlignCenter,
               QFontMetrics(font).elidedText(caption, Qt::ElideRight, band.width()));
    return picture;
}

QPixmap mainButtonPicture(const MainButtonRow& row, const QString& bitmap, const char* captionOf,
                          bool gray) {
    // The caption is looked up as "<captionOf>->Caption" in the current language. When the
    // language has no such text, the row's own caption is used.
    const QString key = QLatin1String(captionOf) + QStringLiteral("->Caption");
    return mainButtonPicture(bitmap, lang::textOr(key, QLatin1String(row.caption)), gray);
}

void TMainForm::buildRegions() {
    // The client area keeps the size of its layout; a window made smaller
    // than that scrolls instead of cutting buttons off.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("ClientScroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    // Without resizing, the client area keeps the size set here and later by the layout, and the
    // scroll area shows scroll bars when the window is smaller than that.
    scroller_->setWidgetResizable(false);
    setCentralWidget(scroller_);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->resize(kNormalContent);
    scroller_->setWidget(client_);

    // Bottom to top: the still and the gallery, the cover that hides them
    // outside "Normal", then the video, the start panel and the controls.
    viewPanel_ = new QWidget(client_);
    viewPanel_->setObjectName(QStringLiteral("Panel1"));
    viewPanel_->setGeometry(400, 64, 400, 300);
    viewImage_ = pictureLabel(viewPanel_, "ViewImage_RW", QRect(0, 0, 400, 300));
    logoImage_ = pictureLabel(viewPanel_, "LogoImage_RW", QRect(0, 0, 400, 300));
    logoImage_->setScaledContents(true);
    logoImage_->setPixmap(startPicture());

    gallery_ = new QTabWidget(client_);
    gallery_->setObjectName(QStringLiteral("PageControl1"));
    gallery_->setGeometry(0, 400, 801, 153);

    // The cover spans the whole Normal content area and starts hidden. UpdateActions shows or
    // hides it from the rule table.
    coverPanel_ = new QWidget(client_);
    coverPanel_->setObjectName(QStringLiteral("CoverPanel"));
    coverPanel_->setGeometry(QRect(QPoint(0, 0), kNormalContent));
    coverPanel_->setAutoFillBackground(true);
    coverPanel_->hide();

    videoHost_ = new QWidget(client_);
    videoHost_->setObjectName(QStringLiteral("VideoWindow"));
    videoHost_->setGeometry(kNormalVideo);
    videoHost_->setAutoFillBackground(true);
    // Auto-fill with a black window colour keeps the video area black while no video is drawn into
    // it.
    QPalette black = videoHost_->palette();
    black.setColor(QPalette::Window, Qt::black);
    videoHost_->setPalette(black);

    startPanel_ = new QWidget(client_);
    startPanel_->setObjectName(QStringLiteral("StartPanel"));
    // The start panel sits at the video's top-left corner. Because it is created after the video
    // host, it covers the video while it is shown.
    startPanel_->setGeometry(QRect(kNormalVideo.topLeft(), kStartPanelSize));
    startPanel_->setAutoFillBackground(true);
    QLabel* picture = pictureLabel(startPanel_, "StartImage", QRect(QPoint(0, 0), kStartPanelSize));
    picture->setScaledContents(true);
    picture->setPixmap(startPicture());
    foundLabel_ = new QLabel(startPanel_);
    foundLabel_->setObjectName(QStringLiteral("DeviceFound_Lab"));
    foundLabel_->setGeometry(200, 210, 200, 40);
    foundLabel_->setAlignment(Qt::AlignCenter);
    // The found label is translucent and has a transparent style, so the start picture shows
    // through behind its white text.
    foundLabel_->setAttribute(Qt::WA_TranslucentBackground);
    QFont labelFont = foundLabel_->font();
    labelFont.setPointSize(10);
    foundLabel_->setFont(labelFont);
    foundLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    // Placeholders first, so the buttons lie above them.
    auto addButton = [this](const MainButtonRow& row) {
        holders_[QLatin1String(row.name)] =
            pictureLabel(client_, row.holderName, QRect(0, 0, kButtonWidth, kButtonHeight));
    };
    for (const MainButtonRow& row : mainButtonTable())
        addButton(row);
    addButton(returnButtonRow());
    for (const MainButtonRow& row : mainButtonTable()) {
        QToolButton* b = mainButtonWidget(client_, row.name);
        buttons_[QLatin1String(row.name)] = b;
        // mainButtons_ gets only the table's buttons, not the return button. Each entry takes the
        // holder that was made above under the same name.
        mainButtons_.push_back({row.name, b, holders_.at(QLatin1String(row.name))});
    }
    returnButton_ = mainButtonWidget(client_, returnButtonRow().name);
    returnHolder_ = holders_.at(QLatin1String(returnButtonRow().name));
    buttons_[QLatin1String(returnButtonRow().name)] = returnButton_;
    // at() throws std::out_of_range when the button table has no "Connect_Btn", so that row must
    // exist for the window to be built.
    connectButton_ = buttons_.at(QStringLiteral("Connect_Btn"));

    modeToolBars_ = new QWidget(client_);
    modeToolBars_->setObjectName(QStringLiteral("ModeToolBarArea"));
    modeToolBars_->setGeometry(0, 364, 277, kModeToolbarHeight);

    changeModeToolBar_ = new QToolBar(client_);
    changeModeToolBar_->setObjectName(QStringLiteral("ChangeMode_ToolBar"));
    changeModeToolBar_->setGeometry(QRect(QPoint(277, 392), kModeBarSize));
    changeModeToolBar_->setIconSize(QSize(16, 16));
    changeModeToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    changeModeToolBar_->setMovable(false);
    changeModeToolBar_->setStyleSheet(
        QStringLiteral("QToolBar { spacing: 0px; padding: 0px; margin: 0px; }"
                       " QToolButton { padding: 1px; margin: 0px; }"));
    changeModeToolBar_->hide();
    // The work modes are built last because they need the mode bar just created. The constructor
    // later passes modes_ to resolveRuleTargets and the Workbench.
    modes_ = new WorkModes(state_, *changeModeToolBar_);
}

// The button pictures with their captions in the current language; run
// again by every language pass.
void TMainForm::InitialRun() {
    auto load = [this](const MainButtonRow& row) {
        // While a device is connected, the connect button shows disconnect.bmp with the
        // "DisConnect_Btn" caption. Its gray holder always keeps the normal picture and caption.
        const bool disconnect =
            row.name == std::string_view("Connect_Btn") && state_.deviceConnected();
        buttons_.at(QLatin1String(row.name))
            ->setIcon(mainButtonPicture(row,
                                        disconnect ? QStringLiteral("disconnect.bmp")
                                                   : QString::fromLatin1(row.bitmap),
                                        disconnect ? "DisConnect_Btn" : row.name, false));
        holders_.at(QLatin1String(row.name))
            ->setPixmap(
                mainButtonPicture(row, QString::fromLatin1(row.grayBitmap), row.name, true));
    };
    for (const MainButtonRow& row : mainButtonTable())
        load(row);
    load(returnButtonRow());
    // The mode buttons get their icons again, so a language pass refreshes them together with the
    // button pictures.
    for (const WorkModeRow& row : workModeTable())
        if (QAction* a = modes_->button(row.mode))
            a->setIcon(workModeIcon(row.mode));
}

void TMainForm::buildMenu() {
    // Walks the menu table once. current is the last top-level menu, and submenus is a stack whose
    // first entry is that menu and whose later entries are the open submenus.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* current = nullptr;
    std::vector<QMenu*> submenus;
    auto newCommand = [this](const MenuRow& row, QObject* parent) {
        auto* a = new MenuCommand(QString::fromUtf8(row.caption),
                                  row.shortcut ? QKeySequence(QString::fromLatin1(row.shortcut))
                                               : QKeySequence(),
                                  parent);
        a->setObjectName(QLatin1String(row.name));
        a->setCheckable(row.flags & MenuRow::Checkable);
        a->setChecked(row.flags & MenuRow::StartsChecked);
        a->setVisible(!(row.flags & MenuRow::StartsHidden));
        // A repeated row name replaces the map entry. The earlier action stays in its menu but can
        // no longer be found by name.
        commands_[QLatin1String(row.name)] = a;
        return a;
    };
    for (const MenuRow& row : mainMenuTable()) {
        switch (row.kind) {
        case MenuRow::Menu:
            current = bar->addMenu(QString::fromUtf8(row.caption));
            current->setObjectName(QLatin1String(row.name));
            menus_[QLatin1String(row.name)] = current;
            // Each new top-level menu resets the stack to hold only that menu.
            submenus.assign(1, current);
            continue;
        case MenuRow::TopItem:
            bar->addAction(newCommand(row, bar));
            continue;
        default:
            break;
        }
        // Rows that come before the first top-level menu have no menu to go into and are skipped.
        if (!current)
            continue;
        // Depth 1: items of the top menu; depth 2: items of the last submenu.
        if (submenus.size() > size_t(row.depth))
            submenus.resize(size_t(row.depth));
        QMenu* parentMenu = submenus.back();
        if (row.kind == MenuRow::Separator) {
            parentMenu->addSeparator();
        } else if (row.kind == MenuRow::SubMenu) {
            QMenu* sub = parentMenu->addMenu(QString::fromUtf8(row.caption));
            sub->setObjectName(QLatin1String(row.name));
            sub->menuAction()->setVisible(!(row.flags & MenuRow::StartsHidden));
            menus_[QLatin1String(row.name)] = sub;
            submenus.push_back(sub);
        } else {
            parentMenu->addAction(newCommand(row, parentMenu));
        }
    }

    // Exclusive groups: the window sizes, the JPG quality, the image size.
    auto group = [this](std::initializer_list<const char*> names) {
        auto* g = new QActionGroup(this);
        g->setExclusive(true);
        for (const char* name : names)
            if (QAction* a = this->command(QLatin1String(name)))
                g->addAction(a);
        return g;
    };
    windowSizeGroup_ = new QActionGroup(this);
    // sizeItems_ is indexed by each row's size code. Each trigger passes its own code, captured by
    // value, to applyWindowSize.
    for (const WindowSizeRow& row : windowSizeTable()) {
        QAction* a = command(QLatin1String(row.menuItem));
        sizeItems_[size_t(row.code)] = a;
        windowSizeGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, code = row.code] { applyWindowSize(code); });
    }
    group({"NHeight_Q", "NMiddle_Q", "NLow_Q"});
    group({"ResizeX01", "ResizeX02", "ResizeX03", "ResizeX04", "ResizeX05", "ResizeX06",
           "ResizeX07", "ResizeX08", "ResizeX09", "ResizeX10"});
    // The names are padded to two digits: index 0 gives "ResizeX01" and index 9 gives "ResizeX10".
    // The cast holds because newCommand builds every table item as a MenuCommand.
    for (size_t i = 0; i < resizeItems_.size(); ++i)
        resizeItems_[i] = static_cast<MenuCommand*>(
            command(QStringLiteral("ResizeX%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
    // This reads sizeItems_, so it must run after the window-size loop has filled the array.
    byResolutionItem_ = sizeItems_[kByResolution];

    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    QMenu* languageMenu = menu(QStringLiteral("Language"));
    for (const lang::LanguageInfo& l : lang::languageTable()) {
        const QString name = QString::fromLatin1(l.name);
        auto* a = new MenuCommand(name, QKeySequence(), languageMenu);
        languageMenu->addAction(a);
        a->setObjectName(QLatin1String(l.menuItem));
        a->setCheckable(true);
        // A language whose files are not found stays in the group but is hidden from the menu.
        a->setVisible(lang::CheckLanguageExist(name));
        commands_[QLatin1String(l.menuItem)] = a;
        languageItems_.emplace_back(name, a);
        languageGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] {
            // Clicking the language already applied does not rerun the whole language pass.
            if (appliedLanguage_ != name)
                UpdateInterface(name);
        });
    }

    // The Exit menu item and the Exit button both go to Exit_BtnClick, which owns the save offers
    // and the confirmation.
    connect(command(QStringLiteral("Exit")), &QAction::triggered, this, &TMainForm::Exit_BtnClick);
    connect(mainButton(QStringLiteral("Exit_Btn")), &QAbstractButton::clicked, this,
            &TMainForm::Exit_BtnClick);
    connect(returnButton_, &QAbstractButton::clicked, this,
            [this] { applyWindowSize(kNormalSize); });
}

// Builds one name-to-control map for the rules, so UpdateActions does no lookups by name. A button
// and a command with the same name share one entry, and UpdateActions then drives only the widget.
// Holders get the suffix "_Holder". The mode buttons come last and replace any action already
// stored under their name.
void TMainForm::resolveRuleTargets() {
    ruleTargets_.clear();
    for (const auto& [name, button] : buttons_)
        ruleTargets_[name.toStdString()].widget = button;
    for (const auto& [name, holder] : holders_)
        ruleTargets_[name.toStdString() + "_Holder"].widget = holder;
    for (const auto& [name, action] : commands_)
        ruleTargets_[name.toStdString()].action = action;
    for (const auto& [name, m] : menus_)
        ruleTargets_[name.toStdString()].action = m->menuAction();
    for (const WorkModeRow& row : workModeTable())
        ruleTargets_[row.button].action = modes_->button(row.mode);
}

void TMainForm::placeButtons(bool single, int clientWidth) {
    auto place = [this](const QString& name, QPoint at) {
        buttons_.at(name)->move(at);
        holders_.at(name)->move(at);
    };
    // In the normal layout the table's buttons form one row, each kButtonWidth to the right of the
    // last. The return button takes the first button's spot at (0, 0).
    if (!single) {
        int i = 0;
        for (const MainButtonRow& row : mainButtonTable())
            place(QLatin1String(row.name), QPoint(i++ * kButtonWidth, 0));
        place(QLatin1String(returnButtonRow().name), QPoint(0, 0));
        return;
    }
    const auto names = singleLayoutButtonNames();
    // In the single layout names and places are paired by index, so singleLayoutButtons must give
    // at least as many places as there are names.
    const std::vector<QPoint> places = singleLayoutButtons(clientWidth);
    for (size_t i = 0; i < names.size(); ++i)
        place(QLatin1String(names[i]), places[i]);
}

void TMainForm::placeModeToolbars(bool single, int clientWidth) {
    // The toolbar area's own width is the minimum. Any mode toolbar that is wider raises widest,
    // so the places are worked out for the widest bar.
    int widest = modeToolBars_->width();
    for (const WorkModeRow& row : workModeTable())
        if (modes_->hasToolbar(row.mode))
            widest = std::max(widest, bench_->toolbarSize(row.mode).width());
    const ToolbarPlaces places = toolbarPlaces(single, clientWidth, widest);
    modeToolBars_->move(places.modeToolbars);
    for (const WorkModeRow& row : workModeTable())
        if (QWidget* bar = modes_->toolbar(row.mode)) {
            // Every mode toolbar goes to the same spot and is raised, and UpdateActions shows only
            // one of them. The mode bar is raised after them so it stays on top.
            bar->move(places.modeToolbars);
            bar->raise();
        }
    changeModeToolBar_->setGeometry(QRect(places.modeBar, kModeBarSize));
    changeModeToolBar_->raise();
}

} // namespace app
