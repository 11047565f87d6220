#pragma once

// The image-processing toolbar "ToolBar_ImageProcess": "original", the five
// filter buttons (check buttons, one down at a time), the scroll bar of
// the complement and threshold filters, and the exit button. It drives
// the processing of a StillTools and shows its state.

#include <QToolBar>

class QScrollBar;
class QToolButton;

namespace editor {

class StillTools;
enum class ProcMode : int;

class TImageProcessToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit TImageProcessToolbar(StillTools& tools, QWidget* parent = nullptr);

    QToolButton* Original_Btn = nullptr;
    QToolButton* GrayLevel_Btn = nullptr;
    QToolButton* EdgeDetection_Btn = nullptr;
    QToolButton* HightPassFilter_Btn = nullptr;
    QToolButton* Binary_Btn = nullptr;
    QToolButton* Complement_Btn = nullptr;
    QToolButton* Exit_Btn = nullptr;
    QScrollBar* ScrollBar = nullptr;

    // Shows the processing's state: the button down, the scroll bar.
    void refresh();
    void applyTexts();

private:
    QToolButton* addButton(const char* name, bool checkable);
    void filterToggled(QToolButton* button, ProcMode mode, bool down);

    StillTools& tools_;
    bool refreshing_ = false;
};

} // namespace editor
