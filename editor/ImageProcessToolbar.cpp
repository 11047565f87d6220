/*
 * Builds the image-processing toolbar and connects its buttons and scroll bar to the
 * ImageProcessing held by a StillTools. User input goes one way, through filterToggled,
 * setParameter, restoreOriginal and toggleProcessing. State comes back through the processing's
 * changedState signal into refresh, which copies the mode and the scroll bar's state into the
 * widgets. While refresh or filterToggled set widgets from code, refreshing_ is raised so the
 * handlers drop those echoes instead of running filters again. The kFilterButtons table ties each
 * checkable filter button to its mode, and the connections, the one-down rule and refresh all walk
 * it.
 */
#include "editor/ImageProcessToolbar.h"

#include "editor/EditorGlyphs.h"
#include "editor/EditorTexts.h"
#include "editor/StillTools.h"

#include <QLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

namespace editor {

namespace {

constexpr int kButton = 30;
constexpr int kScrollBarWidth = 212;

// A pointer to member rather than a widget pointer: the table exists before any toolbar does and
// is applied to this with ->* where it is used.
struct FilterButton {
    QToolButton* TImageProcessToolbar::*button;
    ProcMode mode;
};
const FilterButton kFilterButtons[] = {
    {&TImageProcessToolbar::GrayLevel_Btn, ProcMode::Grey},
    {&TImageProcessToolbar::Complement_Btn, ProcMode::Complement},
    {&TImageProcessToolbar::EdgeDetection_Btn, ProcMode::Edge},
    {&TImageProcessToolbar::Binary_Btn, ProcMode::Binary},
    {&TImageProcessToolbar::HightPassFilter_Btn, ProcMode::HighPass},
};

} // namespace

TImageProcessToolbar::TImageProcessToolbar(StillTools& tools, QWidget* parent)
    : QToolBar(parent), tools_(tools) {
    setObjectName(QStringLiteral("ToolBar_ImageProcess"));
    setMovable(false);
    setFloatable(false);
    layout()->setContentsMargins(0, 0, 0, 0);
    setIconSize(QSize(kGlyphSize, kGlyphSize));

    // Widgets are appended, so this order is their order on the toolbar; the filter buttons must
    // exist before the connection loop reads them through kFilterButtons.
    Original_Btn = addButton("ImaPro_Original_Btn", false);
    GrayLevel_Btn = addButton("ImaPro_GrayLevel_Btn", true);
    EdgeDetection_Btn = addButton("ImaPro_EdgeDetection_Btn", true);
    HightPassFilter_Btn = addButton("ImaPro_HightPassFilter_Btn", true);
    Binary_Btn = addButton("ImaPro_Binary_Btn", true);
    Complement_Btn = addButton("ImaPro_Complement_Btn", true);
    ScrollBar = new QScrollBar(Qt::Horizontal, this);
    ScrollBar->setObjectName(QStringLiteral("ImaPro_ScrollBar"));
    ScrollBar->setFixedWidth(kScrollBarWidth);
    ScrollBar->setRange(0, 255);
    ScrollBar->setEnabled(false);
    addWidget(ScrollBar);
    Exit_Btn = addButton("ImaPro_Exit_Btn", false);

    ImageProcessing& proc = tools_.processing();
    connect(Original_Btn, &QToolButton::clicked, this, [&proc] { proc.restoreOriginal(); });
    for (const FilterButton& f : kFilterButtons) {
        QToolButton* b = this->*f.button;
        // toggled, not clicked: it also fires when setChecked changes a button from code, which is
        // why filterToggled checks refreshing_.
        connect(b, &QToolButton::toggled, this,
                [this, b, mode = f.mode](bool down) { filterToggled(b, mode, down); });
    }
    // setMaximum and setValue in refresh also emit valueChanged; refreshing_ keeps them from
    // reaching setParameter and running the filter again.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this, &proc](int p) {
        if (!refreshing_)
            proc.setParameter(p);
    });
    // Only an active processing is toggled, so Exit never starts the mode.
    connect(Exit_Btn, &QToolButton::clicked, this, [this] {
        if (tools_.processing().active())
            tools_.toggleProcessing();
    });
    connect(&proc, &ImageProcessing::changedState, this, &TImageProcessToolbar::refresh);
    applyTexts();
    refresh();
}

QToolButton* TImageProcessToolbar::addButton(const char* name, bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setIcon(buttonGlyph(name));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFixedSize(kButton, kButton);
    addWidget(b);
    return b;
}

void TImageProcessToolbar::filterToggled(QToolButton* button, ProcMode mode, bool down) {
    if (refreshing_)
        return;
    // One filter at a time: the others come up without running anything.
    if (down) {
        // Raised so the buttons released here do not call pressFilter with down false, which would
        // put the input back on show just before the new filter runs.
        refreshing_ = true;
        for (const FilterButton& f : kFilterButtons)
            if (this->*f.button != button)
                (this->*f.button)->setChecked(false);
        refreshing_ = false;
    }
    tools_.processing().pressFilter(mode, down);
}

void TImageProcessToolbar::refresh() {
    const ImageProcessing& proc = tools_.processing();
    refreshing_ = true;
    for (const FilterButton& f : kFilterButtons)
        (this->*f.button)->setChecked(proc.mode() == f.mode);
    const ScrollBarState& s = proc.scrollBar();
    ScrollBar->setEnabled(s.enabled);
    // The maximum goes in before the value, so a position above the old maximum is not clamped by
    // it.
    ScrollBar->setMaximum(s.maximum);
    ScrollBar->setValue(s.position);
    refreshing_ = false;
}

void TImageProcessToolbar::applyTexts() {
    lang::Retranslate(*this, imageProcessTexts());
}

} // namespace editor
