// The widgets of the main window in its "Normal" size and its main menu.

#include "app/MainForm.h"
#include "app/MainWindowTables.h"
#include "app/ProcessState.h"

#include "lang/Languages.h"
#include "platform/DiagnosticLog.h"
#include "platform/Paths.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace app {

namespace {

constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 60;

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
    p.drawRect(tile.rect().adjusted(0, 0, -1, -1));
    p.drawText(tile.rect(), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return tile;
}

QPixmap startPicture() {
    QPixmap picture(platform::assetPath(QStringLiteral("Bitmap/Start.bmp")));
    if (!picture.isNull())
        return picture;
    return labelledTile(QStringLiteral("KQ12-CAM Viewer"), QSize(400, 300), false);
}

} // namespace

QPixmap mainButtonPicture(const QString& file, const QString& caption, bool gray) {
    const QString path = platform::assetPath(QStringLiteral("Bitmap/MainButton/") + file);
    QPixmap picture(path);
    if (picture.isNull()) {
        platform::DiagnosticLog::append(QStringLiteral("Missing button picture %1").arg(path));
        return labelledTile(caption, QSize(kButtonWidth, kButtonHeight), gray);
    }
    return picture;
}

void TMainForm::buildRegions() {
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client_);

    coverPanel_ = new QWidget(client_);
    coverPanel_->setObjectName(QStringLiteral("CoverPanel"));
    coverPanel_->setGeometry(0, 0, 806, 600);
    coverPanel_->hide();

    videoHost_ = new QWidget(client_);
    videoHost_->setObjectName(QStringLiteral("VideoWindow"));
    videoHost_->setGeometry(0, 64, 400, 300);
    videoHost_->setAutoFillBackground(true);
    QPalette black = videoHost_->palette();
    black.setColor(QPalette::Window, Qt::black);
    videoHost_->setPalette(black);

    startPanel_ = new QWidget(client_);
    startPanel_->setObjectName(QStringLiteral("StartPanel"));
    startPanel_->setGeometry(0, 64, 400, 300);
    startPanel_->setAutoFillBackground(true);
    QPalette highlight = startPanel_->palette();
    highlight.setColor(QPalette::Window, highlight.color(QPalette::Light));
    startPanel_->setPalette(highlight);
    startPicture_ = pictureLabel(startPanel_, "StartImage", QRect(0, 0, 400, 300));
    startPicture_->setScaledContents(true);
    startPicture_->setPixmap(startPicture());
    foundLabel_ = new QLabel(startPanel_);
    foundLabel_->setObjectName(QStringLiteral("DeviceFound_Lab"));
    foundLabel_->setGeometry(200, 210, 200, 40);
    foundLabel_->setAlignment(Qt::AlignCenter);
    foundLabel_->setAttribute(Qt::WA_TranslucentBackground);
    QFont labelFont = foundLabel_->font();
    labelFont.setPointSize(10);
    foundLabel_->setFont(labelFont);
    foundLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    viewPanel_ = new QWidget(client_);
    viewPanel_->setObjectName(QStringLiteral("Panel1"));
    viewPanel_->setGeometry(400, 64, 400, 300);
    pictureLabel(viewPanel_, "ViewImage_RW", QRect(0, 0, 400, 300));
    QLabel* logo = pictureLabel(viewPanel_, "LogoImage_RW", QRect(0, 0, 400, 300));
    logo->setScaledContents(true);
    logo->setPixmap(startPicture());

    modeToolBars_ = new QWidget(client_);
    modeToolBars_->setObjectName(QStringLiteral("ModeToolBarArea"));
    modeToolBars_->setGeometry(0, 364, 277, 36);

    changeModeToolBar_ = new QToolBar(client_);
    changeModeToolBar_->setObjectName(QStringLiteral("ChangeMode_ToolBar"));
    changeModeToolBar_->setGeometry(277, 392, 123, 28);
    changeModeToolBar_->setIconSize(QSize(16, 16));
    auto* modes = new QActionGroup(changeModeToolBar_);
    modes->setExclusive(true);
    for (const WorkModeRow& row : workModeTable()) {
        QAction* a = changeModeToolBar_->addAction(QString::fromLatin1(row.caption));
        a->setObjectName(QLatin1String(row.name));
        a->setCheckable(true);
        a->setChecked(row.workMode == 0);
        modes->addAction(a);
        const int mode = row.workMode;
        connect(a, &QAction::triggered, this, [mode] { processState().WorkMode = mode; });
    }
    changeModeToolBar_->hide();

    gallery_ = new QTabWidget(client_);
    gallery_->setObjectName(QStringLiteral("PageControl1"));
    gallery_->setGeometry(0, 400, 801, 153);

    // Placeholders first, so the buttons lie above them.
    const auto rows = mainButtonTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QRect place(int(i) * kButtonWidth, 0, kButtonWidth, kButtonHeight);
        holders_[i] = pictureLabel(client_, rows[i].holderName, place);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* b = new QToolButton(client_);
        b->setObjectName(QLatin1String(rows[i].name));
        b->setGeometry(int(i) * kButtonWidth, 0, kButtonWidth, kButtonHeight);
        b->setIconSize(QSize(kButtonWidth, kButtonHeight));
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        buttons_[i] = b;
    }
    returnHolder_ = pictureLabel(client_, "ReturnButton_Holder", QRect(0, 0, 80, 60));
    returnHolder_->hide();
    returnButton_ = new QToolButton(client_);
    returnButton_->setObjectName(QStringLiteral("ReturnButton"));
    returnButton_->setGeometry(0, 0, kButtonWidth, kButtonHeight);
    returnButton_->setIconSize(QSize(kButtonWidth, kButtonHeight));
    returnButton_->setAutoRaise(true);
    returnButton_->hide();
    connect(returnButton_, &QToolButton::clicked, this, &TMainForm::NNormal_ScreenClick);

    connect(mainButton(QStringLiteral("Exit_Btn")), &QAbstractButton::clicked, this,
            &TMainForm::Exit_BtnClick);
    connect(mainButton(QStringLiteral("Connect_Btn")), &QAbstractButton::clicked, this,
            &TMainForm::Connect_BtnClick);
}

void TMainForm::InitialRun() {
    const auto rows = mainButtonTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString caption = QString::fromLatin1(rows[i].caption);
        buttons_[i]->setIcon(
            mainButtonPicture(QString::fromLatin1(rows[i].bitmap), caption, false));
        holders_[i]->setPixmap(
            mainButtonPicture(QString::fromLatin1(rows[i].grayBitmap), caption, true));
    }
    returnButton_->setIcon(
        mainButtonPicture(QStringLiteral("returntomain.bmp"), QStringLiteral("Return"), false));
    returnHolder_->setPixmap(
        mainButtonPicture(QStringLiteral("returntomain_Gray.bmp"), QStringLiteral("Return"), true));
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* current = nullptr;
    std::vector<QMenu*> submenus;
    for (const MenuRow& row : mainMenuTable()) {
        switch (row.kind) {
        case MenuRow::Menu:
            current = bar->addMenu(QString::fromUtf8(row.caption));
            current->setObjectName(QLatin1String(row.name));
            current->menuAction()->setObjectName(QLatin1String(row.name));
            submenus.assign(1, current);
            continue;
        case MenuRow::TopItem: {
            QAction* a = bar->addAction(QString::fromUtf8(row.caption));
            a->setObjectName(QLatin1String(row.name));
            a->setEnabled(row.flags & MenuRow::StartsEnabled);
            a->setVisible(!(row.flags & MenuRow::StartsHidden));
            continue;
        }
        default:
            break;
        }
        if (!current)
            continue;
        // Depth 1: items of the top menu; depth 2: items of the last submenu.
        if (submenus.size() > size_t(row.depth))
            submenus.resize(size_t(row.depth));
        QMenu* parentMenu = submenus.back();
        if (row.kind == MenuRow::Separator) {
            parentMenu->addSeparator();
            continue;
        }
        if (row.kind == MenuRow::SubMenu) {
            QMenu* sub = parentMenu->addMenu(QString::fromUtf8(row.caption));
            sub->setObjectName(QLatin1String(row.name));
            sub->menuAction()->setObjectName(QLatin1String(row.name));
            sub->menuAction()->setVisible(!(row.flags & MenuRow::StartsHidden));
            sub->setEnabled(row.flags & MenuRow::StartsEnabled);
            submenus.push_back(sub);
            continue;
        }
        QAction* a = parentMenu->addAction(QString::fromUtf8(row.caption));
        a->setObjectName(QLatin1String(row.name));
        if (row.shortcut && *row.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        a->setCheckable(row.flags & MenuRow::Checkable);
        a->setChecked(row.flags & MenuRow::StartsChecked);
        a->setVisible(!(row.flags & MenuRow::StartsHidden));
        a->setEnabled(row.flags & MenuRow::StartsEnabled);
    }

    // Exclusive groups: the window sizes, the JPG quality, the image size.
    auto group = [this](std::initializer_list<const char*> prefixes) {
        auto* g = new QActionGroup(this);
        g->setExclusive(true);
        for (QAction* a : findChildren<QAction*>())
            for (const char* prefix : prefixes)
                if (a->isCheckable() && a->objectName().startsWith(QLatin1String(prefix)))
                    g->addAction(a);
        return g;
    };
    windowSizeGroup_ = group({"NNormal_Screen", "N640_", "N800_", "N1024_", "N1280_", "N1600_",
                              "NFullScreen", "NBy_Resolution", "NDevCtrlToolbar"});
    group({"NHeight_Q", "NMiddle_Q", "NLow_Q"});
    group({"ResizeX"});

    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusive(true);
    QMenu* languageMenu = findChild<QMenu*>(QStringLiteral("Language"));
    for (const lang::LanguageInfo& l : lang::languageTable()) {
        QAction* a = languageMenu->addAction(QString::fromLatin1(l.name));
        a->setObjectName(QLatin1String(l.menuItem));
        a->setCheckable(true);
        a->setVisible(lang::CheckLanguageExist(QString::fromLatin1(l.name)));
        languageGroup_->addAction(a);
        const QString name = QString::fromLatin1(l.name);
        connect(a, &QAction::triggered, this, [this, name] {
            if (appliedLanguage_ != name)
                UpdateInterface(name);
        });
    }

    auto on = [this](const char* name, auto slot) {
        if (QAction* a = findChild<QAction*>(QLatin1String(name)))
            connect(a, &QAction::triggered, this, slot);
    };
    on("Exit", &TMainForm::Exit_BtnClick);
    on("NNormal_Screen", &TMainForm::NNormal_ScreenClick);
    on("AutoSave", [](bool checked) {
        processState().AutoSaveOn = checked;
        processState().DefData.AutoSave = checked;
    });
    on("SetMJPGPreview", [](bool checked) { processState().DefData.MJPG_2M = checked; });
    for (const WindowSizeRow& row : windowSizeTable())
        if (row.code != 0)
            on(row.name, [this, code = row.code] {
                if (!hooks_.applyWindowSize(code))
                    NNormal_ScreenClick();
            });
}

} // namespace app
