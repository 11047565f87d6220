#pragma once

// The measurement toolbar of the draw mode: freeze or load a picture, save
// or copy the drawing, the scale and label dialogs, the shape kind (with its
// draw-style menu), overlap with undo and redo, the pen and clearing. The
// toolbar only holds the controls; the measure part gives them their work.

#include "lang/Retranslate.h"

#include <QToolBar>

#include <array>
#include <span>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;

namespace app {

// Which control of the toolbar takes which text from the language file.
std::span<const lang::TextBinding> drawRulerTexts();

class DrawRulerToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit DrawRulerToolbar(QWidget* parent);

    // The style button shows the kind chosen in the menu.
    void showKind(int kind);
    // The colour button shows the pen colour (0x00BBGGRR).
    void showPenColour(uint32_t colour);
    void applyTexts();

    QToolButton* LockFrame = nullptr;
    QToolButton* LoadImage = nullptr;
    QToolButton* SaveImage = nullptr;
    QToolButton* CopyImage = nullptr;
    QToolButton* SetScale = nullptr;
    QToolButton* SetShowInfo = nullptr;
    QToolButton* DrawStyle = nullptr;
    QToolButton* Overlap = nullptr;
    QToolButton* Undo = nullptr;
    QToolButton* Redo = nullptr;
    QComboBox* PenStyle = nullptr;
    QToolButton* SetColor = nullptr;
    QToolButton* ClearFrame = nullptr;
    // The draw-style menu "TntPM_DrawStyle" and its items ST_None ... ST_Polygon.
    QMenu* DrawStyleMenu = nullptr;
    std::array<QAction*, 16> StyleItems{};

private:
    QToolButton* addButton(const char* name, const QPixmap& icon, bool checkable);
};

// The picture of a shape kind in the draw-style menu and on its button.
QPixmap shapeKindIcon(int kind);

} // namespace app
