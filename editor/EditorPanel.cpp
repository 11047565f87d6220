/*
 * Shows the still editor's picture and floating text box over the still's panel, and hands the
 * mouse to StillEditor, which holds all editing state. TEditorPanel paints the editor's picture at
 * the editor's view rectangle. It turns panel positions into points relative to that rectangle
 * before calling mousePress, mouseMove or mouseRelease, and it rebuilds itself from the editor in
 * sync whenever the editor or the tools signal a change. TEditorTextBox pushes typed text to the
 * editor, and its viewport filter lets presses the editor claims move or resize the box instead of
 * editing it.
 */
#include "editor/EditorPanel.h"

#include "editor/EditorTexts.h"
#include "editor/StillTools.h"
#include "editor/TextBoxGeometry.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace editor {

namespace {

// Turns the editor's cursor codes into Qt cursors; IBeam, and any value not listed, falls through
// to the I-beam.
Qt::CursorShape cursorOf(BoxCursor c) {
    switch (c) {
    case BoxCursor::SizeHorizontal:
        return Qt::SizeHorCursor;
    case BoxCursor::SizeVertical:
        return Qt::SizeVerCursor;
    case BoxCursor::SizeNwSe:
        return Qt::SizeFDiagCursor;
    case BoxCursor::SizeNeSw:
        return Qt::SizeBDiagCursor;
    case BoxCursor::SizeAll:
        return Qt::SizeAllCursor;
    case BoxCursor::IBeam:
        break;
    }
    return Qt::IBeamCursor;
}

} // namespace

// --- the text box ---

TEditorTextBox::TEditorTextBox(StillEditor& editor, QWidget* panel)
    : QPlainTextEdit(panel), editor_(editor) {
    setObjectName(QStringLiteral("RichEdit_TextOut"));
    // The box has no wrapping and no scroll bars, so its size comes only from the editor's
    // rectangle.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu); // the right button moves the box
    // A zero margin starts the text at the box's top-left corner.
    document()->setDocumentMargin(0);
    viewport()->setCursor(Qt::IBeamCursor);
    // The filter sees viewport mouse events before the text editing does. Tracking lets the cursor
    // change over the edges with no button held.
    viewport()->installEventFilter(this);
    viewport()->setMouseTracking(true);
    hide();
    // Each text change goes to the editor. syncTextBox blocks this signal while it clears the box,
    // so hiding the box sends no empty text back.
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { editor_.setTextBoxText(toPlainText()); });
}

// Only viewport events are intercepted. A press that textBoxPress claims starts a drag: every move
// then goes to textBoxDrag in panel coordinates, and the release ends it. Any other event passes
// on to normal text editing.
bool TEditorTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport())
        return QPlainTextEdit::eventFilter(watched, event);
    auto* panel = parentWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The viewport position is mapped into box coordinates for the hit test, then into panel
        // coordinates for the drag.
        const QPoint local = viewport()->mapTo(this, e->position().toPoint());
        if (editor_.textBoxPress(mapTo(panel, local), local, e->button())) {
            dragging_ = true;
            if (e->button() == Qt::RightButton)
                viewport()->setCursor(Qt::SizeAllCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint local = viewport()->mapTo(this, e->position().toPoint());
        if (dragging_) {
            editor_.textBoxDrag(mapTo(panel, local));
            return true;
        }
        // With no drag running, the cursor shows what a press here would do; whether the right
        // button is held is passed to boxCursorAt.
        viewport()->setCursor(
            cursorOf(boxCursorAt(local, size(), e->buttons().testFlag(Qt::RightButton))));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            editor_.textBoxRelease();
            // The I-beam comes back after any drag, whichever button started it.
            viewport()->setCursor(Qt::IBeamCursor);
            return true;
        }
        break;
    default:
        break;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

// --- the panel ---

TEditorPanel::TEditorPanel(StillTools& tools, QWidget* parent)
    : QWidget(parent), tools_(tools), editor_(tools.editor()) {
    setObjectName(QStringLiteral("ImageEdit_View"));
    setMouseTracking(true); // an open polygon previews without a button held
    // paintEvent fills every pixel itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    RichEdit_TextOut = new TEditorTextBox(editor_, this);
    for (size_t i = 0; i < DragSpots.size(); ++i) {
        auto* spot = new QWidget(this);
        spot->setObjectName(QStringLiteral("DragSpot%1").arg(i));
        spot->setFixedSize(kDragSpotSize, kDragSpotSize);
        spot->setAutoFillBackground(true);
        QPalette p = spot->palette();
        p.setColor(QPalette::Window, Qt::black);
        spot->setPalette(p);
        // The eight black spots take no mouse input, so presses near the edges reach the text
        // box's filter.
        spot->setAttribute(Qt::WA_TransparentForMouseEvents); // they only mark the box
        spot->setCursor(cursorOf(dragSpotCursor(int(i))));
        spot->hide();
        DragSpots[i] = spot;
    }
    TntPM_ViewerImage = new QMenu(this);
    TntPM_ViewerImage->setObjectName(QStringLiteral("TntPM_ViewerImage"));
    VI_Cut = TntPM_ViewerImage->addAction(QStringLiteral("Cut"));
    VI_Cut->setObjectName(QStringLiteral("VI_Cut"));
    VI_Copy = TntPM_ViewerImage->addAction(QStringLiteral("Copy"));
    VI_Copy->setObjectName(QStringLiteral("VI_Copy"));
    VI_Paste = TntPM_ViewerImage->addAction(QStringLiteral("Paste"));
    VI_Paste->setObjectName(QStringLiteral("VI_Paste"));
    connect(VI_Cut, &QAction::triggered, this, [this] { editor_.popupCut(); });
    connect(VI_Copy, &QAction::triggered, this, [this] { editor_.popupCopy(); });
    connect(VI_Paste, &QAction::triggered, this, [this] { editor_.popupPaste(); });
    // The actions' enabled state is computed again from the editor's rules each time, and the menu
    // opens at the panel point mapped to screen coordinates.
    connect(&editor_, &StillEditor::popupRequested, this, [this](QPoint at) {
        const EditorActions a = editor_.applyRules();
        VI_Cut->setEnabled(a.viCut);
        VI_Copy->setEnabled(a.viCopy);
        VI_Paste->setEnabled(a.viPaste);
        TntPM_ViewerImage->popup(mapToGlobal(at));
    });
    connect(&editor_, &StillEditor::changed, this, &TEditorPanel::sync);
    connect(&tools_, &StillTools::modesChanged, this, &TEditorPanel::sync);
    // The texts come first, then a first sync, so the panel starts in the editor's current state
    // and is hidden if the editor is off.
    applyTexts();
    sync();
}

bool TEditorPanel::textBoxShowing() const {
    return RichEdit_TextOut->isVisible();
}

void TEditorPanel::applyTexts() {
    lang::Retranslate(*this, editorViewTexts());
}

// Shows the panel only while the editor is active, raising it when it first appears. It then gives
// the editor the current size before it reads the editor's cursor and text box, and repaints.
void TEditorPanel::sync() {
    const bool on = editor_.active();
    if (on && !isVisible())
        raise(); // over the program's own view of the still
    setVisible(on);
    editor_.setPanelSize(size());
    setCursor(editor_.viewCursor());
    syncTextBox();
    update();
}

void TEditorPanel::syncTextBox() {
    const TextBoxState& box = editor_.textBox();
    TEditorTextBox* t = RichEdit_TextOut;
    if (!box.visible) {
        // The widget is touched only when it shows or holds text, so repeated syncs with the box
        // hidden do nothing.
        if (t->isVisible() || !t->toPlainText().isEmpty()) {
            const QSignalBlocker quiet(t);
            t->clear();
            t->hide();
        }
        for (QWidget* s : DragSpots)
            s->hide();
        return;
    }
    const TextSettings& ts = editor_.textSettings();
    QFont font = textFont(textPixelHeight(ts.points));
    // The font is compared first, so an unchanged font is not set again on every sync.
    if (t->font() != font)
        t->setFont(font);
    QPalette p = t->palette();
    p.setColor(QPalette::Text, ts.color);
    p.setColor(QPalette::Base, ts.background);
    t->setPalette(p);
    t->setGeometry(box.rect);
    const std::array<QPoint, 8> spots = dragSpotPositions(box.rect);
    for (size_t i = 0; i < spots.size(); ++i) {
        DragSpots[i]->move(spots[i]);
        DragSpots[i]->show();
        // The spots are siblings of the text box, so raising them puts them over its edges.
        DragSpots[i]->raise();
    }
    if (!t->isVisible()) {
        t->show();
        // Focus is taken only when the box first appears, so typing goes straight into it.
        t->setFocus();
    }
    // With wrapping off and no scroll bars, resetting both scroll positions keeps the first line
    // and column at the box's corner.
    t->verticalScrollBar()->setValue(0);
    t->horizontalScrollBar()->setValue(0);
}

void TEditorPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QImage& picture = editor_.picture();
    if (picture.isNull())
        return;
    const QRect view = editor_.viewRect();
    // Drawn at one to one when the view matches the picture; otherwise scaled to the view.
    if (view.size() == picture.size())
        p.drawImage(view.topLeft(), picture);
    else
        p.drawImage(view, picture); // stretched: fast, no smoothing, as it previews
}

void TEditorPanel::mousePressEvent(QMouseEvent* event) {
    const QRect view = editor_.viewRect();
    const QPoint at = event->position().toPoint();
    // A press counts on the picture; an open polygon takes any press.
    if (!view.contains(at) && !editor_.polygonOpen())
        return;
    pressed_ = true;
    editor_.mousePress(at - view.topLeft(), event->button());
}

void TEditorPanel::mouseMoveEvent(QMouseEvent* event) {
    const QRect view = editor_.viewRect();
    const QPoint at = event->position().toPoint();
    // Moves reach the editor during a gesture that began here, or while the editor's state is not
    // Idle, such as an open polygon's preview.
    if (pressed_ || editor_.state() != EditState::Idle)
        editor_.mouseMove(at - view.topLeft(), event->buttons(), event->modifiers());
    setCursor(view.contains(at) ? editor_.viewCursor() : Qt::ArrowCursor);
}

void TEditorPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    // pressed_ stays true until the last button is released, so a gesture with several buttons
    // continues.
    pressed_ = event->buttons() != Qt::NoButton;
    editor_.mouseRelease(event->position().toPoint() - editor_.viewRect().topLeft(),
                         event->button(), event->modifiers());
}

void TEditorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    editor_.setPanelSize(size());
}

} // namespace editor
