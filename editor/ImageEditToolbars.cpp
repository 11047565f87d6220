/*
 * Builds the editor's two toolbars and three style menus, hidden at first, wires each button and
 * menu item to a StillEditor call, and mirrors the editor's state back onto them in refresh. The
 * constructor needs its order: menus before the buttons that attach them, all widgets before bind
 * connects them, and refresh last to set visibility and enabling. Editor changes, mode changes of
 * StillTools and clipboard changes each queue one refresh that runs after the current event.
 * Colour choices go through a replaceable function so a caller can answer without a modal dialog.
 */
#include "editor/ImageEditToolbars.h"

#include "editor/EditorGlyphs.h"
#include "editor/EditorTexts.h"
#include "editor/StillTools.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace editor {

namespace {

// Side of each square button in pixels; the buttons with a menu arrow are widened from it (line
// style to 64, brush and draw styles to 44).
constexpr int kButton = 30;

// The bar is fixed in place with no margins and starts hidden; refresh shows it while the editor
// is active.
QToolBar* makeToolBar(QWidget* parent, const char* name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->setIconSize(QSize(kGlyphSize, kGlyphSize));
    bar->hide();
    return bar;
}

} // namespace

// The default dialog runs modally and returns an invalid QColor when cancelled.
TImageEditToolbars::TImageEditToolbars(StillTools& tools, QWidget* parent)
    : QObject(parent), tools_(tools), editor_(tools.editor()) {
    setObjectName(QStringLiteral("ImageEditToolbars"));
    colourDialog_ = [](const QColor& initial, const QString& title, const char* name,
                       QWidget* owner) {
        QColorDialog dialog(initial, owner);
        dialog.setObjectName(QLatin1String(name));
        dialog.setWindowTitle(title);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
    };
    ToolBar_ImageEdit1 = makeToolBar(parent, "ToolBar_ImageEdit1");
    ToolBar_ImageEdit2 = makeToolBar(parent, "ToolBar_ImageEdit2");
    buildMenus();
    buildFirst();
    buildSecond();
    bind();
    applyTexts();
    refresh();
}

// The icon is looked up by the same name that becomes the object name.
QToolButton* TImageEditToolbars::addButton(QToolBar* bar, const char* name, bool checkable) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(buttonGlyph(name));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFixedSize(kButton, kButton);
    bar->addWidget(b);
    return b;
}

void TImageEditToolbars::buildMenus() {
    // Line style items hang on the first toolbar, brush and draw style items on the second; each
    // action is stored at the index of its style table entry, and that index is what bind passes
    // to the editor.
    auto* owner = ToolBar_ImageEdit1;
    LineStyleMenu = new QMenu(owner);
    LineStyleMenu->setObjectName(QStringLiteral("TntPM_EditLineStyle"));
    for (size_t i = 0; i < kLineStyles.size(); ++i) {
        QAction* a = LineStyleMenu->addAction(lineStyleGlyph(kLineStyles[i]),
                                              QLatin1String(kLineStyles[i].caption));
        a->setObjectName(QLatin1String(kLineStyles[i].objectName));
        LineStyleItems[i] = a;
    }
    BrushStyleMenu = new QMenu(ToolBar_ImageEdit2);
    BrushStyleMenu->setObjectName(QStringLiteral("TntPM_EditBurshStyle"));
    for (size_t i = 0; i < kBrushStyles.size(); ++i) {
        QAction* a = BrushStyleMenu->addAction(brushStyleGlyph(kBrushStyles[i]),
                                               QLatin1String(kBrushStyles[i].caption));
        a->setObjectName(QLatin1String(kBrushStyles[i].objectName));
        BrushStyleItems[i] = a;
    }
    DrawStyleMenu = new QMenu(ToolBar_ImageEdit2);
    DrawStyleMenu->setObjectName(QStringLiteral("TntPM_EditDrawStyle"));
    for (size_t i = 0; i < kDrawStyles.size(); ++i) {
        QAction* a = DrawStyleMenu->addAction(drawStyleGlyph(kDrawStyles[i].tool),
                                              QLatin1String(kDrawStyles[i].caption));
        a->setObjectName(QLatin1String(kDrawStyles[i].objectName));
        DrawStyleItems[i] = a;
    }
}

void TImageEditToolbars::buildFirst() {
    QToolBar* bar = ToolBar_ImageEdit1;
    NormalMode = addButton(bar, "ImgBar_NormalMode", false);
    Move = addButton(bar, "ImgBar_Move", true);
    NewFile = addButton(bar, "ImgBar_NewFile", false);
    Save = addButton(bar, "ImgBar_Save", false);
    bar->addSeparator();
    RotateLeft = addButton(bar, "ImgBar_RotateLeft", false);
    RotateRight = addButton(bar, "ImgBar_RotateRight", false);
    ZoomFit = addButton(bar, "ImgBar_ZoomFit", false);
    ZoomIn = addButton(bar, "ImgBar_ZoomIn", false);
    ZoomOut = addButton(bar, "ImgBar_ZoomOut", false);
    Undo = addButton(bar, "ImgBar_Undo", false);
    Redo = addButton(bar, "ImgBar_Redo", false);
    bar->addSeparator();
    LineStyle = addButton(bar, "ImgBar_LineStyle", false);
    LineStyle->setIcon(lineStyleGlyph(kLineStyles[0]));
    LineStyle->setIconSize(QSize(40, 12));
    LineStyle->setFixedSize(kButton + 34, kButton);
    LineStyle->setMenu(LineStyleMenu);
    // With MenuButtonPopup the arrow opens the menu; bind connects no click for LineStyle, so only
    // the menu items change the style.
    LineStyle->setPopupMode(QToolButton::MenuButtonPopup);
    Color = addButton(bar, "ImgBar_Color", false);
    DeleteToolBar = addButton(bar, "ImgBar_DeleteToolBar", false);
    ExitToolBar = addButton(bar, "ImgBar_ExitToolBar", false);
}

void TImageEditToolbars::buildSecond() {
    QToolBar* bar = ToolBar_ImageEdit2;
    OriginalFit = addButton(bar, "ImgBar_OriginalFit", false);
    bar->addSeparator();
    Text = addButton(bar, "ImgBar_Text", true);
    TextColor = addButton(bar, "ImgBar_TextColor", false);
    TextBgColor = addButton(bar, "ImgBar_TextBgColor", false);
    TextBgTransparent = addButton(bar, "ImgBar_TextBgTransparent", true);
    ComboBox_TextSize = new QComboBox(bar);
    ComboBox_TextSize->setObjectName(QStringLiteral("ImgBar_ComboBox_TextSize"));
    for (int points : kTextSizes)
        ComboBox_TextSize->addItem(QString::number(points), points);
    ComboBox_TextSize->setCurrentIndex(0); // "8"
    // Stays disabled until refresh applies the editor's textSize rule.
    ComboBox_TextSize->setEnabled(false);
    bar->addWidget(ComboBox_TextSize);
    bar->addSeparator();
    BrushStyle = addButton(bar, "ImgBar_BrushStyle", false);
    BrushStyle->setIcon(brushStyleGlyph(kBrushStyles[0]));
    BrushStyle->setFixedSize(kButton + 14, kButton);
    BrushStyle->setMenu(BrushStyleMenu);
    BrushStyle->setPopupMode(QToolButton::MenuButtonPopup);
    DrawStyle = addButton(bar, "ImgBar_DrawStyle", false);
    // Starts with no tool's glyph; refresh replaces it with the editor's drawStyleShown glyph.
    DrawStyle->setIcon(drawStyleGlyph(EditTool::None));
    DrawStyle->setFixedSize(kButton + 14, kButton);
    DrawStyle->setMenu(DrawStyleMenu);
    DrawStyle->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    SelectRang = addButton(bar, "ImgBar_SelectRang", true);
    Cut = addButton(bar, "ImgBar_Cut", false);
    Copy = addButton(bar, "ImgBar_Copy", false);
    Paste = addButton(bar, "ImgBar_Paste", false);
    SelectSave = addButton(bar, "ImgBar_SelectSave", false);
}

void TImageEditToolbars::bind() {
    StillEditor& ed = editor_;
    // Handlers taking a bool receive the button's new checked state; those taking nothing ignore
    // it.
    auto click = [this](QToolButton* b, auto&& f) { connect(b, &QToolButton::clicked, this, f); };
    click(NormalMode, [&ed] { ed.NormalMode(); });
    click(Move, [&ed](bool down) { ed.setMoveDown(down); });
    click(NewFile, [&ed] { ed.NewFile(); });
    click(Save, [&ed] { ed.Save(); });
    click(RotateLeft, [&ed] { ed.RotateLeft(); });
    click(RotateRight, [&ed] { ed.RotateRight(); });
    click(ZoomFit, [&ed] { ed.ZoomFit(); });
    click(ZoomIn, [&ed] { ed.ZoomIn(); });
    click(ZoomOut, [&ed] { ed.ZoomOut(); });
    click(Undo, [&ed] { ed.Undo(); });
    click(Redo, [&ed] { ed.Redo(); });
    // prepareColourDialog runs before the dialog opens, and the result, invalid on cancel, goes to
    // setDrawColour unchanged.
    click(Color, [this, &ed] {
        ed.prepareColourDialog();
        ed.setDrawColour(askColour(ed.drawStyle().color, "Draw_ColorDialog"));
    });
    click(DeleteToolBar, [&ed] { ed.DeleteToolBar(); });
    // Toggling only while the editor is active keeps this button from switching the editor on.
    click(ExitToolBar, [this] {
        if (editor_.active())
            tools_.toggleEditor();
    });
    click(OriginalFit, [&ed] { ed.OriginalFit(); });
    click(Text, [&ed](bool down) { ed.setTextDown(down); });
    click(TextColor, [this, &ed] {
        ed.prepareColourDialog();
        ed.setTextColour(askColour(ed.textSettings().color, "Text_ColorDialog"));
    });
    click(TextBgColor, [this, &ed] {
        ed.prepareColourDialog();
        ed.setTextBackground(askColour(ed.textSettings().background, "TextBg_ColorDialog"));
    });
    click(TextBgTransparent, [&ed](bool down) { ed.setTextTransparent(down); });
    // activated fires only on a user choice, not on setCurrentIndex from refresh, so syncing the
    // box does not call setTextSize back; the item data holds the point size.
    connect(ComboBox_TextSize, &QComboBox::activated, this, [this, &ed](int index) {
        if (index >= 0)
            ed.setTextSize(ComboBox_TextSize->itemData(index).toInt());
    });
    click(DrawStyle, [&ed] { ed.drawStyleButtonPressed(); });
    // Lets the editor update its state before the draw style menu is drawn.
    connect(DrawStyleMenu, &QMenu::aboutToShow, this, [&ed] { ed.drawStyleMenuOpening(); });
    click(SelectRang, [&ed](bool down) { ed.setSelectRangDown(down); });
    click(Cut, [&ed] { ed.Cut(); });
    click(Copy, [&ed] { ed.Copy(); });
    click(Paste, [&ed] { ed.Paste(); });
    click(SelectSave, [&ed] { ed.SelectSave(); });
    // The index is captured by value; the button's icon changes at once, before any refresh.
    for (size_t i = 0; i < LineStyleItems.size(); ++i)
        connect(LineStyleItems[i], &QAction::triggered, this, [this, i] {
            editor_.chooseLineStyle(int(i));
            LineStyle->setIcon(lineStyleGlyph(kLineStyles[i]));
        });
    for (size_t i = 0; i < BrushStyleItems.size(); ++i)
        connect(BrushStyleItems[i], &QAction::triggered, this, [this, i] {
            editor_.chooseBrushStyle(int(i));
            BrushStyle->setIcon(brushStyleGlyph(kBrushStyles[i]));
        });
    // Draw style items set no icon here; refresh draws it from drawStyleShown and checks the
    // matching item.
    for (size_t i = 0; i < DrawStyleItems.size(); ++i)
        connect(DrawStyleItems[i], &QAction::triggered, this,
                [this, i] { editor_.chooseDrawStyle(int(i)); });

    // The rules run once the event that changed something is handled.
    auto queue = [this] {
        // A refresh is already queued, so further changes in the same event share it.
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is cleared before refresh so a change signalled during refresh queues
                // another one.
                refreshQueued_ = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    connect(&editor_, &StillEditor::changed, this, queue);
    connect(&tools_, &StillTools::modesChanged, this, queue);
    // The clipboard is reached only under a QGuiApplication, so a plain core application skips
    // this connection.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, queue);
}

// The title comes from the "<objectName>->Caption" text, empty when missing; with no dialog
// function set, the answer is an invalid colour.
QColor TImageEditToolbars::askColour(const QColor& initial, const char* objectName) {
    const QString title =
        lang::textOr(QLatin1String(objectName) + QStringLiteral("->Caption"), QString());
    return colourDialog_ ? colourDialog_(initial, title, objectName, ToolBar_ImageEdit1) : QColor();
}

void TImageEditToolbars::refresh() {
    const bool on = editor_.active();
    ToolBar_ImageEdit1->setVisible(on);
    ToolBar_ImageEdit2->setVisible(on);
    // applyRules returns one flag per rule; the table below pairs each flag with its widget.
    const EditorActions a = editor_.applyRules();
    const std::pair<QWidget*, bool> enabled[] = {
        {SelectSave, a.selectSave},
        {Cut, a.cut},
        {Copy, a.copy},
        {Move, a.move},
        {DrawStyle, a.drawStyle},
        {SelectRang, a.selectRang},
        {Text, a.text},
        {Paste, a.paste},
        {ComboBox_TextSize, a.textSize},
        {TextColor, a.textColor},
        {TextBgColor, a.textBgColor},
        {TextBgTransparent, a.textBgTransparent},
        {Undo, a.undo},
        {Redo, a.redo},
        {OriginalFit, a.originalFit},
        {ZoomIn, a.zoomIn},
        {ZoomOut, a.zoomOut},
        {ZoomFit, a.zoomFit},
    };
    // Widgets outside the table (NormalMode, NewFile, Save, the rotations, LineStyle, Color,
    // DeleteToolBar, ExitToolBar, BrushStyle) are never disabled here.
    for (const auto& [widget, isEnabled] : enabled)
        widget->setEnabled(isEnabled);
    Move->setChecked(editor_.moveDown());
    Text->setChecked(editor_.textDown());
    SelectRang->setChecked(editor_.selectRangDown());
    TextBgTransparent->setChecked(editor_.textSettings().transparent);
    DrawStyle->setIcon(drawStyleGlyph(editor_.drawStyleShown()));
    for (size_t i = 0; i < DrawStyleItems.size(); ++i) {
        // Every item is made checkable, and only the one whose tool equals drawStyleShown is
        // checked.
        DrawStyleItems[i]->setCheckable(true);
        DrawStyleItems[i]->setChecked(kDrawStyles[i].tool == editor_.drawStyleShown());
    }
    Color->setIcon(colourGlyph(editor_.drawStyle().color, "ImgBar_Color"));
    TextColor->setIcon(colourGlyph(editor_.textSettings().color, "ImgBar_TextColor"));
    TextBgColor->setIcon(colourGlyph(editor_.textSettings().background, "ImgBar_TextBgColor"));
    const int sizeIndex = ComboBox_TextSize->findData(editor_.textSettings().points);
    // A size missing from kTextSizes leaves the box as it is; an equal index is skipped to avoid a
    // needless change.
    if (sizeIndex >= 0 && sizeIndex != ComboBox_TextSize->currentIndex())
        ComboBox_TextSize->setCurrentIndex(sizeIndex);
}

// Both bars take their texts from the same imageEditTexts table.
void TImageEditToolbars::applyTexts() {
    lang::Retranslate(*ToolBar_ImageEdit1, imageEditTexts());
    lang::Retranslate(*ToolBar_ImageEdit2, imageEditTexts());
}

} // namespace editor
