/*
 * Builds and runs a modal dialog that edits a working copy of LabelOptions: one radio-button group
 * per shape family plus label position, a unit check box, a precision spin box and a colour
 * picker. Each group stores a pointer to the LabelOptions member it edits, so one generic click
 * handler writes the clicked button's id into that member. setOptions loads the copy and
 * showWorkingCopy mirrors it into the controls, with filling_ set so that the controls' change
 * signals do not write back. Captions are set again by ShowMeasureInfoDlg_InfoSet each time the
 * dialog is shown.
 */
#include "measure/ShowMeasureInfoDlg.h"

#include "measure/ScaleFile.h"

#include "lang/Retranslate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace measure {

namespace {

QString text(const char* key) {
    return lang::textOr(QLatin1String(key));
}

// Colours are stored as 0x00BBGGRR with red in the low byte, so 0x0000FF becomes QColor(255, 0,
// 0).
QColor fromColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Inverse of fromColorRef; the alpha channel is dropped, so QColor(255, 0, 0) gives 0x0000FF.
uint32_t toColorRef(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// Shared by the circle and ellipse groups, so a change here changes both lists.
const std::vector<const char*> kCircleItems = {"SMI_NoneItem_Dlg", "SMI_CircumferenceItem_Dlg",
                                               "SMI_AreaItem_Dlg", "SMI_RadiusItem_Dlg",
                                               "SMI_DiameterItem_Dlg"};

} // namespace

TShowMeasureInfoDlg::TShowMeasureInfoDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ShowMeasureInfoDlg"));
    setModal(true);
    // The default colour chooser; a test may replace it through setColorAsker, and a cancelled
    // dialog yields no value.
    askColor_ = [this](uint32_t current) -> std::optional<uint32_t> {
        // A stored near-white opens the dialog at pure white.
        const QColor c =
            QColorDialog::getColor(fromColorRef(current == 0xFFFFFE ? 0xFFFFFF : current), this);
        if (!c.isValid())
            return std::nullopt;
        return toColorRef(c);
    };
    // The buttons must exist before ShowMeasureInfoDlg_InfoSet labels them and before setOptions
    // checks one of them.
    buildControls();
    ShowMeasureInfoDlg_InfoSet();
    setOptions(LabelOptions{});
}

void TShowMeasureInfoDlg::buildControls() {
    auto* layout = new QGridLayout(this);
    struct Row {
        const char* name;
        int LabelOptions::*option;
        const char* caption;
        std::vector<const char*> items;
    };
    const Row rows[] = {
        {"LineInfo_GB",
         &LabelOptions::LineItem,
         "SMI_LineInfo_Dlg",
         {"SMI_NoneItem_Dlg", "SMI_LengthItem_Dlg"}},
        {"PolygonInfo_GB",
         &LabelOptions::PolygonItem,
         "SMI_PolygonInfo_Dlg",
         {"SMI_NoneItem_Dlg", "SMI_PerimeterItem_Dlg", "SMI_AreaItem_Dlg"}},
        {"CircleInfo_GB", &LabelOptions::CircleItem, "SMI_CircleInfo_Dlg", kCircleItems},
        // The ellipse offers the circle's items; radius and diameter show
        // the short and the long one.
        {"EllipseInfo_GB", &LabelOptions::EllipseItem, "SMI_EllipseInfo_Dlg", kCircleItems},
        {"ArcInfo_GB",
         &LabelOptions::ArcItem,
         "SMI_ArcInfo_Dlg",
         {"SMI_NoneItem_Dlg", "SMI_ArcLengthItem_Dlg", "SMI_PerimeterItem_Dlg", "SMI_AreaItem_Dlg",
          "SMI_RadiusItem_Dlg", "SMI_AngleItem_Dlg"}},
        // Only the first three arch items are offered; the others stay as a
        // settings file may hold them.
        {"ArchInfo_GB",
         &LabelOptions::ArchItem,
         "SMI_ArchInfo_Dlg",
         {"SMI_NoneItem_Dlg", "SMI_PerimeterItem_Dlg", "SMI_AreaItem_Dlg"}},
        {"InfoPosition_GB",
         &LabelOptions::LabelPosition,
         "SMI_InfoPosition_Dlg",
         {"SMI_StartPosiItem_Dlg", "SMI_CenterPosiItem_Dlg", "SMI_EndPosiItem_Dlg"}},
    };
    // Counts placed groups; it lays them out three to a grid row and also positions the widgets
    // that follow.
    int i = 0;
    for (const Row& row : rows) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QLatin1String(row.name));
        auto* buttons = new QButtonGroup(box);
        auto* boxLayout = new QVBoxLayout(box);
        for (size_t k = 0; k < row.items.size(); ++k) {
            auto* rb = new QRadioButton(box);
            // Button ids are the item indices 0..n-1, so the id a click reports is the value
            // stored in the option.
            rb->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(row.name)).arg(k));
            buttons->addButton(rb, int(k));
            boxLayout->addWidget(rb);
        }
        boxLayout->addStretch();
        // groups_ keeps the rows' order; the pointer assignments below depend on that order.
        groups_.push_back({box, buttons, row.option, row.caption, row.items});
        layout->addWidget(box, i / 3, i % 3);
        ++i;
        int LabelOptions::*option = row.option;
        // The pointer-to-member is captured by value, so every group's handler writes only its own
        // field of working_.
        connect(buttons, &QButtonGroup::idClicked, this, [this, option](int id) {
            if (!filling_)
                working_.*option = id;
        });
    }
    // Indices follow the order of rows above; reordering rows without updating these assigns the
    // wrong boxes.
    LineInfo_GB = groups_[0].box;
    PolygonInfo_GB = groups_[1].box;
    CircleInfo_GB = groups_[2].box;
    EllipseInfo_GB = groups_[3].box;
    ArcInfo_GB = groups_[4].box;
    ArchInfo_GB = groups_[5].box;
    InfoPosition_GB = groups_[6].box;

    Option_GB = new QGroupBox(this);
    Option_GB->setObjectName(QStringLiteral("Option_GB"));
    auto* options = new QGridLayout(Option_GB);
    DisplayUnit_CB = new QCheckBox(Option_GB);
    DisplayUnit_CB->setObjectName(QStringLiteral("DisplayUnit_CB"));
    Precision_ST = new QLabel(Option_GB);
    Precision_ST->setObjectName(QStringLiteral("Precision_ST"));
    Percision_CSpinEdit = new QSpinBox(Option_GB);
    Percision_CSpinEdit->setObjectName(QStringLiteral("Percision_CSpinEdit"));
    Percision_CSpinEdit->setRange(1, 9);
    PrecisionStr_ST = new QLabel(Option_GB);
    PrecisionStr_ST->setObjectName(QStringLiteral("PrecisionStr_ST"));
    ChoiceColor_Btn = new QPushButton(Option_GB);
    ChoiceColor_Btn->setObjectName(QStringLiteral("ChoiceColor_Btn"));
    Color_Edit = new QLineEdit(Option_GB);
    Color_Edit->setObjectName(QStringLiteral("Color_Edit"));
    Color_Edit->setReadOnly(true);
    Color_Edit->setMaximumWidth(60);
    options->addWidget(DisplayUnit_CB, 0, 0, 1, 3);
    options->addWidget(Precision_ST, 1, 0);
    options->addWidget(Percision_CSpinEdit, 1, 1);
    options->addWidget(PrecisionStr_ST, 1, 2);
    options->addWidget(ChoiceColor_Btn, 2, 0);
    options->addWidget(Color_Edit, 2, 1);
    // After seven groups i is 7, so the options box sits at grid row 2, column 1, spanning the
    // remaining 2 columns.
    layout->addWidget(Option_GB, i / 3, i % 3, 1, 3 - i % 3);

    auto* bottom = new QHBoxLayout;
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    // With i at 7, the buttons go on grid row 3 across all three columns.
    layout->addLayout(bottom, i / 3 + 1, 0, 1, 3);

    connect(DisplayUnit_CB, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            working_.ShowUnit = on;
    });
    connect(Percision_CSpinEdit, &QSpinBox::valueChanged, this, [this] { PrecisionChange(); });
    connect(ChoiceColor_Btn, &QPushButton::clicked, this, [this] { ChoiceColorClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Linear search over the seven groups; a box that is not one of them yields nullptr.
QAbstractButton* TShowMeasureInfoDlg::item(QGroupBox* group, int index) const {
    for (const Group& g : groups_)
        if (g.box == group)
            return g.buttons->button(index);
    return nullptr;
}

void TShowMeasureInfoDlg::ShowMeasureInfoDlg_InfoSet() {
    setWindowTitle(text("SMI_ShowMeasureInfo_Dlg"));
    for (const Group& g : groups_) {
        g.box->setTitle(text(g.caption));
        // button(k) exists for each k because buildControls created ids 0..n-1 from the same item
        // list.
        for (size_t k = 0; k < g.items.size(); ++k)
            g.buttons->button(int(k))->setText(text(g.items[k]));
    }
    Option_GB->setTitle(text("SMI_OptionSeting_Dlg"));
    DisplayUnit_CB->setText(text("SMI_DisplayUnit_Dlg"));
    Precision_ST->setText(text("SMI_Precision_Dlg"));
    ChoiceColor_Btn->setText(text("SMI_ChoiceColor_Dlg"));
    OKBtn->setText(text("OKBtn_Dlg"));
    CancelBtn->setText(text("CancelBtn_Dlg"));
}

void TShowMeasureInfoDlg::setOptions(const LabelOptions& options) {
    working_ = options;
    // Precision is clamped to 0..9 and the colour masked to its low 24 bits before it is stored.
    working_.Precision = std::clamp(working_.Precision, 0, 9);
    working_.TextColor = static_cast<uint32_t>(storedColor(int(working_.TextColor & 0xFFFFFF)));
    showWorkingCopy();
}

void TShowMeasureInfoDlg::showWorkingCopy() {
    // Set so that the setChecked and setValue calls below, which emit signals, leave working_
    // unchanged.
    filling_ = true;
    for (const Group& g : groups_) {
        QAbstractButton* b = g.buttons->button(working_.*g.option);
        if (b) {
            b->setChecked(true);
        } else {
            // A value the dialog does not offer (an arch item from the
            // settings file): no choice shown, the value kept.
            g.buttons->setExclusive(false);
            for (QAbstractButton* other : g.buttons->buttons())
                other->setChecked(false);
            g.buttons->setExclusive(true);
        }
    }
    DisplayUnit_CB->setChecked(working_.ShowUnit);
    // Precision 0 comes only from the settings file; it is kept when shown.
    Percision_CSpinEdit->setMinimum(working_.Precision == 0 ? 0 : 1);
    Percision_CSpinEdit->setValue(working_.Precision);
    // Cleared before the label and colour refresh, which do not emit signals that write to
    // working_.
    filling_ = false;
    showPrecisionStep();
    showColour();
}

void TShowMeasureInfoDlg::PrecisionChange() {
    if (filling_)
        return;
    const int v = Percision_CSpinEdit->value();
    // Values above 9 become 9 and values below 1 become 0; the spin box reaches 0 only when the
    // minimum was lowered for a stored 0.
    working_.Precision = v > 9 ? 9 : v < 1 ? 0 : v;
    showPrecisionStep();
}

void TShowMeasureInfoDlg::showPrecisionStep() {
    const int p = std::clamp(working_.Precision, 0, 9);
    char buf[32];
    // Shows the smallest step for the precision: p = 3 prints "0.001", p = 0 prints "1".
    std::snprintf(buf, sizeof buf, "%.*f", p, 1.0 / std::pow(10.0, p));
    PrecisionStr_ST->setText(QString::fromLatin1(buf));
}

void TShowMeasureInfoDlg::showColour() {
    // A stored near-white 0xFFFFFE is shown as pure white, the same as in the colour chooser.
    Color_Edit->setStyleSheet(
        QStringLiteral("background-color: %1;")
            .arg(fromColorRef(working_.TextColor == 0xFFFFFE ? 0xFFFFFF : working_.TextColor)
                     .name()));
}

void TShowMeasureInfoDlg::ChoiceColorClick() {
    // With no asker set, the button does nothing; a cancelled choice also leaves
    // working_.TextColor unchanged.
    if (!askColor_)
        return;
    if (const auto c = askColor_(working_.TextColor)) {
        // Pure white is the overlay's transparent key.
        working_.TextColor = static_cast<uint32_t>(storedColor(int(*c & 0xFFFFFF)));
        showColour();
    }
}

void TShowMeasureInfoDlg::showEvent(QShowEvent* event) {
    // Captions are rebuilt on each show so a language change made while the dialog was hidden
    // takes effect.
    ShowMeasureInfoDlg_InfoSet();
    QDialog::showEvent(event);
}

} // namespace measure
