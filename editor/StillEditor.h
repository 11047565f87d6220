#pragma once

// The still editor without its widgets: the view picture and its working
// copy, the view's place in its panel (zoom, fit, pan), the tools and the
// mouse gestures that use them, selection with cut, copy, paste and
// partial save, rotation, a new picture, the four-step undo ring, the text
// box's rectangle and its commit into the picture, and the rules that
// enable the editor's controls.
//
// The view picture is what the view shows, previews included; the working
// copy ("still") is the picture as of the last committed step, and every
// preview starts by drawing it over the view picture. Each committed step
// goes to the undo ring and to the host, which shows it as the view still.
// Coordinates: mouse positions are relative to the view's top-left, the
// view and the text box are in panel coordinates, points in picture pixels.

#include "editor/DrawTools.h"
#include "editor/EditorClipboard.h"
#include "editor/EditorTypes.h"
#include "editor/StillHost.h"
#include "editor/TextStamp.h"
#include "editor/UndoRing.h"
#include "editor/ViewGeometry.h"

#include <QImage>
#include <QObject>
#include <QRect>

#include <map>
#include <memory>

namespace editor {

// Which of the editor's controls are enabled, by the rules of the
// editor's toolbars and the view's popup menu.
struct EditorActions {
    bool selectSave = false, cut = false, copy = false;       // ImgBar_SelectSave, _Cut, _Copy
    bool viCut = false, viCopy = false, viPaste = false;      // the view's popup menu
    bool move = false;                                        // ImgBar_Move
    bool drawStyle = false, selectRang = false, text = false; // tools at the picture's size
    bool paste = false;                                       // ImgBar_Paste
    bool textSize = false, textColor = false, textBgColor = false, textBgTransparent = false;
    bool undo = false, redo = false;
    bool originalFit = false, zoomIn = false, zoomOut = false, zoomFit = false;
};

// The text box as the editor knows it; the widget shows it.
struct TextBoxState {
    bool visible = false;
    QRect rect;   // panel coordinates
    QString text; // what is typed in it
    int drag = 0; // the move or resize under way (TextBoxGeometry's BoxDrag)
};

class StillEditor final : public QObject {
    Q_OBJECT
public:
    StillEditor(StillHost host, ClipboardPort& clipboard, QObject* parent = nullptr);
    ~StillEditor() override;

    // --- the mode ---
    bool active() const { return active_; }
    // Starts editing `picture` (the still on show): the undo ring restarts
    // with it as its only step. The unsaved flag is left as it is.
    void enter(const QImage& picture);
    // Leaves the mode: the working copy is the still on show again and the
    // ring is cleared (its step count kept when `keepStepCount`). The
    // unsaved flag is left as it is.
    void leave(bool keepStepCount = false);
    // When this session changed the picture, asks whether to save it and
    // saves it on OK. False when the user wanted it saved and it was not.
    bool offerToSave();
    // A new still came into the view while editing (a capture, a file):
    // it replaces the picture and restarts the ring.
    void replaceStill(const QImage& picture);

    // --- what the view shows ---
    const QImage& picture() const { return view_; }
    const QImage& still() const { return still_; }
    QRect viewRect() const { return viewRect_; }
    QSize panelSize() const { return panel_; }
    void setPanelSize(QSize panel);
    Qt::CursorShape viewCursor() const { return cursor_; }
    const ZoomState& zoom() const { return zoom_; }

    // --- tools ---
    EditTool tool() const { return tool_; }
    EditState state() const { return state_; }
    // The item shown on the draw-style button (its "None" item when no
    // drawing tool is chosen).
    EditTool drawStyleShown() const { return drawStyleShown_; }
    bool selectRangDown() const { return selectRangDown_; }
    bool textDown() const { return textDown_; }
    bool moveDown() const { return moveDown_; }
    const DrawStyle& drawStyle() const { return style_; }
    const TextSettings& textSettings() const { return text_; }
    const TextBoxState& textBox() const { return box_; }
    const UndoRing& ring() const { return ring_; }
    int stepCount() const { return ring_.stepCount(); }
    // The selection: corners P0 and P1.
    QRect selection() const;
    bool polygonOpen() const;

    // --- the first toolbar ---
    void NormalMode();
    void setMoveDown(bool down);
    void NewFile();
    void Save();
    void RotateLeft();
    void RotateRight();
    void ZoomFit();
    void ZoomIn();
    void ZoomOut();
    void Undo();
    void Redo();
    void chooseLineStyle(int index); // kLineStyles
    // Before the colour dialog opens (it erases the selection frame).
    void prepareColourDialog();
    void setDrawColour(const QColor& colour);
    void DeleteToolBar();
    // The toolbar's exit: the save question, then the mode is left.
    void ExitToolBar();

    // --- the second toolbar ---
    void OriginalFit();
    void setTextDown(bool down);
    void setTextSize(int points);
    void setTextColour(const QColor& colour);
    void setTextBackground(const QColor& colour);
    void setTextTransparent(bool transparent);
    void chooseBrushStyle(int index); // kBrushStyles
    void chooseDrawStyle(int index);  // kDrawStyles
    void drawStyleMenuOpening();
    void drawStyleButtonPressed();
    void setSelectRangDown(bool down);
    void Cut();
    void Copy();
    void Paste();
    void SelectSave();

    // --- the view's popup menu ---
    void popupCut();
    void popupCopy();
    void popupPaste();

    // --- the mouse on the view (positions relative to the view) ---
    void mousePress(QPoint pos, Qt::MouseButton button);
    void mouseMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void mouseRelease(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);

    // --- the text box (positions in panel coordinates) ---
    void setTextBoxText(const QString& text);
    // A press on the box at `local` (box coordinates); true when it starts
    // a move or resize (otherwise the press edits the text).
    bool textBoxPress(QPoint panelPos, QPoint local, Qt::MouseButton button);
    void textBoxDrag(QPoint panelPos);
    void textBoxRelease();

    // --- the enabling rules ---
    // Applies the rules (releasing what can no longer be used) and returns
    // which controls are enabled.
    EditorActions applyRules();

signals:
    // Something the widgets show changed: the picture, the view's place,
    // a tool, a button, the text box.
    void changed();
    // A right click on the view while nothing is under way: open the popup
    // menu at `panelPos`.
    void popupRequested(QPoint panelPos);

private:
    void restartRing(bool keepStepCount, bool baseUnsaved);
    void recordStep();
    void publish(bool forgetFile = false);
    void eraseSelectionFrame();
    void resetTools();
    void fit();
    void setViewTopLeft(QPoint topLeft);
    void rotate(bool counterClockwise);
    void zoom(bool in);
    void commitTextBox();
    void hideTextBox();
    void drawFrame(QPoint a, QPoint b);
    void drawPaste(QPoint at, bool framed);
    void finishOpenFigure();
    void showStep(const QImage& picture);
    QPoint pictureAt(QPoint pos) const;
    QPoint clamped(QPoint p) const;
    void scrollFor(QPoint pos);
    DrawTool* drawTool();
    void update();

    StillHost host_;
    ClipboardPort& clipboard_;
    bool active_ = false;
    QImage view_;
    QImage still_;
    QSize panel_{400, 300};
    QRect viewRect_;
    ZoomState zoom_;
    QPoint lastViewOrigin_;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;

    EditTool tool_ = EditTool::None;
    EditState state_ = EditState::Idle;
    EditTool drawStyleShown_ = EditTool::None;
    bool selectRangDown_ = false;
    bool textDown_ = false;
    bool moveDown_ = false;
    bool selectionActions_ = false; // a finished selection frame enables cut, copy, save
    QPoint p0_, p1_, p_;
    DrawStyle style_;
    std::map<EditTool, std::unique_ptr<DrawTool>> drawTools_;

    QImage paste_;
    QPoint pasteStart_;

    PanBounds panBounds_{};
    QPoint panPointer_, panOrigin_;

    TextSettings text_;
    TextBoxState box_;
    QRect boxDragStart_;
    QPoint boxDragPointer_;
    bool textCommitted_ = false;

    UndoRing ring_;
    // The unsaved flag as it stood when the ring last restarted: undoing
    // every step brings it back, never lower.
    bool baseUnsaved_ = false;
    qint64 lastPublished_ = 0;
};

} // namespace editor
