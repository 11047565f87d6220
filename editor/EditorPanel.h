#pragma once

// The editor's view in the still's panel ("Panel1"): the picture drawn at
// the view's place and size, the mouse on it handed to the editor, the
// floating text box "RichEdit_TextOut" with its eight drag spots, and the
// view's popup menu "TntPM_ViewerImage" (Cut, Copy, Paste). The glue puts
// it over the panel while the editor is on; it hides itself otherwise.

#include <QPlainTextEdit>
#include <QWidget>

#include <array>

class QAction;
class QMenu;

namespace editor {

class StillTools;
class StillEditor;

// The text box: plain text, no wrapping, tabs typed, no frame. Its edges
// move and resize it (the editor decides how); inside, it edits text.
class TEditorTextBox final : public QPlainTextEdit {
    Q_OBJECT
public:
    TEditorTextBox(StillEditor& editor, QWidget* panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StillEditor& editor_;
    bool dragging_ = false;
};

class TEditorPanel final : public QWidget {
    Q_OBJECT
public:
    TEditorPanel(StillTools& tools, QWidget* parent = nullptr);

    TEditorTextBox* RichEdit_TextOut = nullptr;
    std::array<QWidget*, 8> DragSpots{};
    QMenu* TntPM_ViewerImage = nullptr;
    QAction* VI_Cut = nullptr;
    QAction* VI_Copy = nullptr;
    QAction* VI_Paste = nullptr;

    // The text box shows: the program's own keys (Space, V, ...) must wait.
    bool textBoxShowing() const;
    void applyTexts();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void syncTextBox();

    StillTools& tools_;
    StillEditor& editor_;
    bool pressed_ = false; // a gesture began on the view
};

} // namespace editor
