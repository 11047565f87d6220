#pragma once

// The editor's two toolbars, "ToolBar_ImageEdit1" (pointer, pan, new,
// save, rotations, zoom, undo and redo, line style, colour, delete, exit)
// and "ToolBar_ImageEdit2" (original size, the text tool and its settings,
// brush and draw styles, selection with cut, copy, paste and partial
// save), with their three style menus. They drive the editor of a
// StillTools, show its state and follow its enabling rules, and show
// themselves while the editor is on.

#include "editor/EditorTypes.h"

#include <QColor>
#include <QObject>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace editor {

class StillTools;
class StillEditor;

class TImageEditToolbars final : public QObject {
    Q_OBJECT
public:
    // The two toolbars become children of `parent`; the glue places them.
    TImageEditToolbars(StillTools& tools, QWidget* parent);

    // The colour dialogs (Draw_ColorDialog, Text_ColorDialog,
    // TextBg_ColorDialog, by `objectName`): the chosen colour, or an
    // invalid one when cancelled. Tests answer instead of a person.
    using ColourDialog = std::function<QColor(const QColor& initial, const QString& title,
                                              const char* objectName, QWidget* parent)>;
    void setColourDialog(ColourDialog dialog) { colourDialog_ = std::move(dialog); }

    QToolBar* ToolBar_ImageEdit1 = nullptr;
    QToolBar* ToolBar_ImageEdit2 = nullptr;

    QToolButton* NormalMode = nullptr;
    QToolButton* Move = nullptr;
    QToolButton* NewFile = nullptr;
    QToolButton* Save = nullptr;
    QToolButton* RotateLeft = nullptr;
    QToolButton* RotateRight = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomIn = nullptr;
    QToolButton* ZoomOut = nullptr;
    QToolButton* Undo = nullptr;
    QToolButton* Redo = nullptr;
    QToolButton* LineStyle = nullptr;
    QToolButton* Color = nullptr;
    QToolButton* DeleteToolBar = nullptr;
    QToolButton* ExitToolBar = nullptr;

    QToolButton* OriginalFit = nullptr;
    QToolButton* Text = nullptr;
    QToolButton* TextColor = nullptr;
    QToolButton* TextBgColor = nullptr;
    QToolButton* TextBgTransparent = nullptr;
    QComboBox* ComboBox_TextSize = nullptr;
    QToolButton* BrushStyle = nullptr;
    QToolButton* DrawStyle = nullptr;
    QToolButton* SelectRang = nullptr;
    QToolButton* Cut = nullptr;
    QToolButton* Copy = nullptr;
    QToolButton* Paste = nullptr;
    QToolButton* SelectSave = nullptr;

    QMenu* LineStyleMenu = nullptr;  // TntPM_EditLineStyle
    QMenu* BrushStyleMenu = nullptr; // TntPM_EditBurshStyle
    QMenu* DrawStyleMenu = nullptr;  // TntPM_EditDrawStyle
    std::array<QAction*, kLineStyles.size()> LineStyleItems{};
    std::array<QAction*, kBrushStyles.size()> BrushStyleItems{};
    std::array<QAction*, kDrawStyles.size()> DrawStyleItems{};

    // Applies the editor's enabling rules and shows its state.
    void refresh();
    void applyTexts();

private:
    QToolButton* addButton(QToolBar* bar, const char* name, bool checkable);
    void buildFirst();
    void buildSecond();
    void buildMenus();
    void bind();
    QColor askColour(const QColor& initial, const char* objectName);

    StillTools& tools_;
    StillEditor& editor_;
    ColourDialog colourDialog_;
    bool refreshQueued_ = false;
};

} // namespace editor
