/*
 * Dialog for editing the ruler scale held by a ScaleLibrary: it picks a scale record, sets the
 * picture's real width and height as step counts of a unit, places the rulers and chooses their
 * colour, the magnification display and the monitor width. Controls are filled from the library's
 * ScaleState by showStateInControls under the fillingControls_ guard, so the change handlers
 * ignore programmatic updates. Every user edit goes through updateSaveButton, which compares the
 * controls with the state. CaptureScaleControls copies the controls back into the state, and the
 * library writes the record and the file on Save or OK. Cancel reloads the selected record and
 * drops the edits.
 */
#include "measure/SetRulerDlg.h"

#include "measure/NewScaleNameDlg.h"

#include "lang/LangTexts.h"
#include "lang/Retranslate.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace measure {

namespace {

// Text keys are plain ASCII identifiers, so converting them as Latin-1 keeps them unchanged for
// the lookup.
QString langText(const char* key) {
    return lang::text(QString::fromLatin1(key));
}

// Colours are stored with red in the low byte, green in the next and blue in the third. For
// example, the state's default 255 (0x0000FF) becomes pure red.
QColor fromColorRef(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// Inverse of fromColorRef. For example, QColor(0, 128, 255) packs to 0 | 0x8000 | 0xFF0000 =
// 0xFF8000.
int toColorRef(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Radio group captions and item keys, in the order of their indexes.
struct GroupKeys {
    // Object name given to the group box.
    const char* name;
    // Text key of the group box title.
    const char* caption;
    // Text keys of the radio buttons. A key's position is both the button id and the value kept in
    // ScaleState.
    std::vector<const char*> items;
};
// The order of these entries fixes the order of groups_, which buildControls maps onto the six
// named group members by index 0 to 5.
const GroupKeys kGroups[] = {
    {"RulerRatio_RG", "RulerRatio_RG_rsDlg", {"PosNone_rsDlg", "LockRatio_rsDlg"}},
    {"HorizontalPos_RG",
     "HorizontalPos_RG_rsDlg",
     {"PosNone_rsDlg", "PosTop_rsDlg", "PosCenter_rsDlg", "PosBottom_rsDlg"}},
    {"VerticalPos_RG",
     "VerticalPos_RG_rsDlg",
     {"PosNone_rsDlg", "PosLeft_rsDlg", "PosCenter_rsDlg", "PosRight_rsDlg"}},
    {"HorizontalOrigin_RG",
     "HorizontalOrigin_RG_rsDlg",
     {"PosLeft_rsDlg", "PosCenter_rsDlg", "PosRight_rsDlg"}},
    {"VerticalOrigin_RG",
     "VerticalOrigin_RG_rsDlg",
     {"PosTop_rsDlg", "PosCenter_rsDlg", "PosBottom_rsDlg"}},
    {"MagnificationDisplayMode_RG",
     "MagnificationDisplayMode_RG_rsDlg",
     {"PosNone_rsDlg", "ModeScreen_rsDlg", "ModePrinting_rsDlg", "ModeBoth_rsDlg"}},
};

} // namespace

// The steps must run in this order: the widgets must exist before their texts are set, and the
// list must be filled before the state selects an entry in it.
TSetRulerDlg::TSetRulerDlg(ScaleLibrary& library, QWidget* parent)
    : QDialog(parent), library_(library) {
    setObjectName(QStringLiteral("SetRulerDlg"));
    setModal(true);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The name and colour prompts are held as replaceable callables. By default they open the real
    // dialogs, parented to this one.
    askName_ = [this](const QString& start) { return askScaleName(this, start); };
    askColor_ = [this](int current) -> std::optional<int> {
        // A stored near-white opens the dialog at pure white.
        const QColor start = fromColorRef(current == 0xFFFFFE ? 0xFFFFFF : current);
        // An invalid colour means the user cancelled, and the stored colour is kept.
        const QColor c = QColorDialog::getColor(start, this);
        if (!c.isValid())
            return std::nullopt;
        return toColorRef(c);
    };
    buildControls();
    RulerScaleDlg_InfoSet();
    fillScaleList();
    showStateInControls();
}

TSetRulerDlg::~TSetRulerDlg() = default;

// The calibration button stays disabled until a non-empty calibrator is supplied, and an empty one
// disables it again.
void TSetRulerDlg::setCalibrator(Calibrator f) {
    calibrate_ = std::move(f);
    SemiAutomaticBtn->setEnabled(static_cast<bool>(calibrate_));
}

// Creates every control in code. The object names set here are what the text bindings and the
// group titles use to find the widgets.
void TSetRulerDlg::buildControls() {
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QGridLayout(this);

    auto* fileBox = new QGroupBox(this);
    named(fileBox, "WindowRulerFile_GB");
    auto* fileLayout = new QGridLayout(fileBox);
    ScaleFile_CB = new QComboBox(fileBox);
    named(ScaleFile_CB, "ScaleFile_CB");
    fileLayout->addWidget(ScaleFile_CB, 0, 0, 1, 4);
    NewBtn = new QPushButton(fileBox);
    SaveBtn = new QPushButton(fileBox);
    DeleteBtn = new QPushButton(fileBox);
    RenameBtn = new QPushButton(fileBox);
    named(NewBtn, "NewBtn");
    named(SaveBtn, "SaveBtn");
    named(DeleteBtn, "DeleteBtn");
    named(RenameBtn, "RenameBtn");
    fileLayout->addWidget(NewBtn, 1, 0);
    fileLayout->addWidget(SaveBtn, 1, 1);
    fileLayout->addWidget(DeleteBtn, 1, 2);
    fileLayout->addWidget(RenameBtn, 1, 3);
    layout->addWidget(fileBox, 0, 0, 1, 3);

    auto* sizeBox = new QWidget(this);
    auto* sizeLayout = new QGridLayout(sizeBox);
    ScaleUnit_CB = new QComboBox(sizeBox);
    named(ScaleUnit_CB, "ScaleUnit_CB");
    // The item order must match MeasureUnit, because the current index is used directly as the
    // unit.
    ScaleUnit_CB->addItems({"mm", "inch", "um", "mil"});
    hCSpinEdit = new QSpinBox(sizeBox);
    vCSpinEdit = new QSpinBox(sizeBox);
    named(hCSpinEdit, "hCSpinEdit");
    named(vCSpinEdit, "vCSpinEdit");
    hLabel_mm = new QLabel(sizeBox);
    vLabel_mm = new QLabel(sizeBox);
    named(hLabel_mm, "hLabel_mm");
    named(vLabel_mm, "vLabel_mm");
    auto* hText = new QLabel(sizeBox);
    auto* vText = new QLabel(sizeBox);
    named(hText, "Horizontal_ST");
    named(vText, "Vertical_ST");
    // Shown only while the ratio is locked, as a sign that the two spin edits move together.
    linkLabel_ = new QLabel(QStringLiteral("\u221E"), sizeBox);
    named(linkLabel_, "link");
    sizeLayout->addWidget(ScaleUnit_CB, 0, 0, 1, 3);
    sizeLayout->addWidget(hText, 1, 0);
    sizeLayout->addWidget(hCSpinEdit, 1, 1);
    sizeLayout->addWidget(hLabel_mm, 1, 2);
    sizeLayout->addWidget(vText, 2, 0);
    sizeLayout->addWidget(vCSpinEdit, 2, 1);
    sizeLayout->addWidget(vLabel_mm, 2, 2);
    sizeLayout->addWidget(linkLabel_, 1, 3, 2, 1);
    layout->addWidget(sizeBox, 1, 0, 1, 3);

    // Radio groups go three per row from grid row 2. After all six, row ends at 4, so the rows
    // below are placed at 5, 6 and 7.
    int row = 2, col = 0;
    for (const GroupKeys& g : kGroups) {
        auto* box = new QGroupBox(this);
        named(box, g.name);
        auto* buttons = new QButtonGroup(box);
        auto* boxLayout = new QVBoxLayout(box);
        for (size_t i = 0; i < g.items.size(); ++i) {
            auto* rb = new QRadioButton(box);
            // The button id equals the item index, so checkedId() returns the same value that
            // ScaleState stores.
            buttons->addButton(rb, static_cast<int>(i));
            boxLayout->addWidget(rb);
        }
        groups_.emplace_back(box, buttons);
        layout->addWidget(box, row, col);
        if (++col == 3)
            col = 0, ++row;
    }
    RulerRatio_RG = groups_[0].first;
    HorizontalPos_RG = groups_[1].first;
    VerticalPos_RG = groups_[2].first;
    HorizontalOrigin_RG = groups_[3].first;
    VerticalOrigin_RG = groups_[4].first;
    MagnificationDisplayMode_RG = groups_[5].first;

    auto* colorRow = new QWidget(this);
    auto* colorLayout = new QHBoxLayout(colorRow);
    RulerColorBtn = new QPushButton(colorRow);
    named(RulerColorBtn, "RulerColorBtn");
    Edit_ShowColor = new QLineEdit(colorRow);
    named(Edit_ShowColor, "Edit_ShowColor");
    Edit_ShowColor->setReadOnly(true);
    Edit_ShowColor->setMaximumWidth(60);
    DisplayMag_CB = new QCheckBox(colorRow);
    named(DisplayMag_CB, "DisplayMag_CB");
    SemiAutomaticBtn = new QPushButton(colorRow);
    named(SemiAutomaticBtn, "SemiAutomaticBtn");
    SemiAutomaticBtn->setEnabled(false);
    colorLayout->addWidget(RulerColorBtn);
    colorLayout->addWidget(Edit_ShowColor);
    colorLayout->addWidget(DisplayMag_CB);
    colorLayout->addWidget(SemiAutomaticBtn);
    layout->addWidget(colorRow, row + 1, 0, 1, 3);

    auto* monitorBox = new QGroupBox(this);
    named(monitorBox, "SettingMonitorDimension_GB");
    auto* monitorLayout = new QGridLayout(monitorBox);
    AutoDetect_RB = new QRadioButton(monitorBox);
    ManualAdjust_RB = new QRadioButton(monitorBox);
    named(AutoDetect_RB, "AutoDetect_RB");
    named(ManualAdjust_RB, "ManualAdjust_RB");
    amdh_Label = new QLabel(monitorBox);
    mmdh_Label = new QLabel(monitorBox);
    named(amdh_Label, "amdh_Label");
    named(mmdh_Label, "mmdh_Label");
    mdh_CSE = new QSpinBox(monitorBox);
    named(mdh_CSE, "mdh_CSE");
    // The value is in hundredths of the chosen monitor unit, so the range reaches 1000.00 cm or
    // inches.
    mdh_CSE->setRange(0, 100000);
    Unit_CB = new QComboBox(monitorBox);
    named(Unit_CB, "Unit_CB");
    // Index 0 is centimetres and 1 is inches, the monitor unit codes used by the measure helpers.
    Unit_CB->addItems({"cm", "inch"});
    monitorLayout->addWidget(AutoDetect_RB, 0, 0);
    monitorLayout->addWidget(amdh_Label, 0, 1);
    monitorLayout->addWidget(ManualAdjust_RB, 1, 0);
    monitorLayout->addWidget(mdh_CSE, 1, 1);
    monitorLayout->addWidget(Unit_CB, 1, 2);
    monitorLayout->addWidget(mmdh_Label, 1, 3);
    layout->addWidget(monitorBox, row + 2, 0, 1, 3);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    DefaultValue_CB = new QCheckBox(bottom);
    named(DefaultValue_CB, "DefaultValue_CB");
    OKBtn = new QPushButton(bottom);
    CancelBtn = new QPushButton(bottom);
    named(OKBtn, "OKBtn");
    named(CancelBtn, "CancelBtn");
    bottomLayout->addWidget(DefaultValue_CB);
    bottomLayout->addStretch();
    bottomLayout->addWidget(OKBtn);
    bottomLayout->addWidget(CancelBtn);
    layout->addWidget(bottom, row + 3, 0, 1, 3);

    connect(ScaleFile_CB, &QComboBox::currentIndexChanged, this, [this] { ScaleFile_CBChange(); });
    connect(ScaleUnit_CB, &QComboBox::currentIndexChanged, this, [this] { ScaleUnit_CBChange(); });
    connect(hCSpinEdit, &QSpinBox::valueChanged, this, [this] { hCSpinEditChange(); });
    connect(vCSpinEdit, &QSpinBox::valueChanged, this, [this] { vCSpinEditChange(); });
    // Only the ratio group has its own handler. The other groups just mark the settings as
    // changed.
    connect(groups_[0].second, &QButtonGroup::idClicked, this, [this] { RulerRatio_RGClick(); });
    for (size_t i = 1; i < groups_.size(); ++i)
        connect(groups_[i].second, &QButtonGroup::idClicked, this, [this] { updateSaveButton(); });
    connect(DisplayMag_CB, &QCheckBox::toggled, this, [this] { updateSaveButton(); });
    connect(AutoDetect_RB, &QRadioButton::toggled, this, [this] { updateSaveButton(); });
    connect(mdh_CSE, &QSpinBox::valueChanged, this, [this] { mdh_CSEChange(); });
    connect(Unit_CB, &QComboBox::currentIndexChanged, this, [this] { Unit_CBChange(); });
    connect(DefaultValue_CB, &QCheckBox::clicked, this, [this] { DefaultValue_CBClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
    connect(RulerColorBtn, &QPushButton::clicked, this, [this] { RulerColorBtnClick(); });
    connect(SemiAutomaticBtn, &QPushButton::clicked, this, [this] { SemiAutomaticBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

// Static table that maps object names to text keys and the property to set. A null name stands for
// the dialog itself, whose window title is set.
std::span<const lang::TextBinding> rulerDialogTexts() {
    static const lang::TextBinding kTexts[] = {
        {nullptr, "SetRulerDlg_rsDlg", "windowTitle"},
        {"WindowRulerFile_GB", "WindowRulerFile_GB_rsDlg", "title"},
        {"NewBtn", "NewBtn_rsDlg", "text"},
        {"SaveBtn", "SaveBtn_rsDlg", "text"},
        {"DeleteBtn", "DeleteBtn_rsDlg", "text"},
        {"RenameBtn", "RenameBtn_rsDlg", "text"},
        {"RulerColorBtn", "RulerColorBtn_rsDlg", "text"},
        {"SemiAutomaticBtn", "SemiAutomaticBtn_rsDlg", "text"},
        {"Horizontal_ST", "Horizontal_ST_rsDlg", "text"},
        {"Vertical_ST", "Vertical_ST_rsDlg", "text"},
        {"DisplayMag_CB", "DisplayMag_CB_rsDlg", "text"},
        {"SettingMonitorDimension_GB", "SettingMonitorDimension_GB_rsDlg", "title"},
        {"AutoDetect_RB", "AutoDetect_RB_rsDlg", "text"},
        {"ManualAdjust_RB", "ManualAdjust_RB_rsDlg", "text"},
        {"DefaultValue_CB", "DefaultValue_CB_rsDlg", "text"},
        {"OKBtn", "OKBtn_Dlg", "text"},
        {"CancelBtn", "CancelBtn_Dlg", "text"},
    };
    return kTexts;
}

// Applies the current language. Radio captions come from kGroups, with each button's text looked
// up by its id.
void TSetRulerDlg::RulerScaleDlg_InfoSet() {
    lang::Retranslate(*this, rulerDialogTexts());
    for (size_t i = 0; i < groups_.size(); ++i) {
        groups_[i].first->setTitle(langText(kGroups[i].caption));
        const auto buttons = groups_[i].second->buttons();
        for (QAbstractButton* b : buttons)
            b->setText(langText(kGroups[i].items[static_cast<size_t>(groups_[i].second->id(b))]));
    }
}

// Returns -1 when the box is not one of the radio groups or when none of its buttons is checked.
int TSetRulerDlg::radioIndex(QGroupBox* group) const {
    for (const auto& [box, buttons] : groups_)
        if (box == group)
            return buttons->checkedId();
    return -1;
}

// An index with no matching button, such as -1 or a value beyond the group, leaves the group as it
// was.
void TSetRulerDlg::setRadioIndex(QGroupBox* group, int index) {
    for (const auto& [box, buttons] : groups_)
        if (box == group) {
            if (QAbstractButton* b = buttons->button(index))
                b->setChecked(true);
        }
}

// The guard keeps clear() and addItems() from firing ScaleFile_CBChange and loading a record while
// the list is rebuilt.
void TSetRulerDlg::fillScaleList() {
    fillingControls_ = true;
    ScaleFile_CB->clear();
    ScaleFile_CB->addItems(library_.store().names());
    ScaleFile_CB->setCurrentIndex(library_.selectedIndex());
    fillingControls_ = false;
    enableUserRecordButtons();
}

void TSetRulerDlg::enableUserRecordButtons() {
    // Entries below kDefaultScaleCount are the built-in scales, so Delete and Rename are offered
    // only for the entries after them.
    const bool user = ScaleFile_CB->currentIndex() >= kDefaultScaleCount;
    DeleteBtn->setEnabled(user);
    RenameBtn->setEnabled(user);
}

void TSetRulerDlg::setShownColor(int color) {
    // The shown colour is passed through storedColor, and it is this value that later goes back
    // into RulerColor and into the change check.
    shownColor_ = storedColor(color);
    Edit_ShowColor->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(fromColorRef(shownColor_).name()));
}

// The previous guard value is restored rather than cleared, so a call from showStateInControls
// does not end that method's guard too early.
void TSetRulerDlg::showUnitCounts() {
    const ScaleState& s = library_.state();
    const int unit = ScaleUnit_CB->currentIndex();
    const bool was = fillingControls_;
    fillingControls_ = true;
    // The ranges are set before the values, so a count valid in the new unit is not clipped by the
    // previous unit's maximum.
    hCSpinEdit->setRange(0, unitStep(unit).maxCount);
    vCSpinEdit->setRange(0, unitStep(unit).maxCount);
    hCSpinEdit->setValue(s.stepsH(unit));
    vCSpinEdit->setValue(s.stepsV(unit));
    fillingControls_ = was;
    // The labels are written here as well, because setValue with an unchanged value sends no
    // signal.
    hLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, hCSpinEdit->value())));
    vLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, vCSpinEdit->value())));
}

// Refreshes every control from the state, then recomputes the Save button once at the end instead
// of once per control.
void TSetRulerDlg::showStateInControls() {
    ScaleState& s = library_.state();
    fillingControls_ = true;
    ScaleUnit_CB->setCurrentIndex(s.Unit);
    showUnitCounts();
    setRadioIndex(HorizontalPos_RG, s.HorizontalPosition);
    setRadioIndex(VerticalPos_RG, s.VerticalPosition);
    setRadioIndex(HorizontalOrigin_RG, s.HorizontalOrigin);
    setRadioIndex(VerticalOrigin_RG, s.VerticalOrigin);
    setRadioIndex(MagnificationDisplayMode_RG, s.SavedImageMagnificationMode);
    // The ratio lock is not part of ScaleState. It starts unlocked and then keeps the user's
    // choice across reloads while the dialog lives.
    if (radioIndex(RulerRatio_RG) < 0)
        setRadioIndex(RulerRatio_RG, 0);
    linkLabel_->setVisible(radioIndex(RulerRatio_RG) == 1);
    setShownColor(s.RulerColor);
    DisplayMag_CB->setChecked(s.ShowMagnification);
    // Automatic detection can only be chosen once a monitor width was actually detected.
    AutoDetect_RB->setEnabled(s.DetectedMonitorWidthCm > 0);
    (s.MonitorWidthMode == 0 ? AutoDetect_RB : ManualAdjust_RB)->setChecked(true);
    Unit_CB->setCurrentIndex(s.MonitorWidthUnit);
    mdh_CSE->setValue(monitorWidthSpinValue(s.MonitorWidthCm, s.MonitorWidthUnit));
    fillingControls_ = false;
    updateMonitorWidthLabels();
    updateSaveButton();
}

// Both labels show centimetre values rounded in the unit box's unit: the detected width and the
// width being edited.
void TSetRulerDlg::updateMonitorWidthLabels() {
    const ScaleState& s = library_.state();
    const int unit = Unit_CB->currentIndex();
    amdh_Label->setText(formatMonitorWidth(s.DetectedMonitorWidthCm, unit));
    mmdh_Label->setText(formatMonitorWidth(s.MonitorWidthEditCm, unit));
}

void TSetRulerDlg::updateSaveButton() {
    if (fillingControls_)
        return;
    SaveBtn->setEnabled(ScaleSettingsChanged());
}

// True when any control differs from the state, so Save has something to write. While the default
// scales are shown after the tick, the result is false.
bool TSetRulerDlg::ScaleSettingsChanged(bool fromDefaultTick) {
    if (DefaultValue_CB->isChecked() && !fromDefaultTick && !defaultTickClicking_) {
        // A change after "Ruler Default" was ticked makes it a normal edit.
        untickByProgram_ = true;
        DefaultValue_CB->setChecked(false);
        untickByProgram_ = false;
        defaultsShown_ = false;
    }
    if (defaultsShown_)
        return false;
    const ScaleState& s = library_.state();
    const int unit = ScaleUnit_CB->currentIndex();
    // A copy, so the radio choice can be compared without touching the live state.
    ScaleState edited = s;
    edited.MonitorWidthMode = ManualAdjust_RB->isChecked() ? 1 : 0;
    // The spin values are compared against the counts of the unit now selected in the box, so
    // switching units alone counts as a change.
    return unit != s.Unit || hCSpinEdit->value() != s.stepsH(unit) ||
           vCSpinEdit->value() != s.stepsV(unit) ||
           radioIndex(HorizontalPos_RG) != s.HorizontalPosition ||
           radioIndex(VerticalPos_RG) != s.VerticalPosition ||
           radioIndex(HorizontalOrigin_RG) != s.HorizontalOrigin ||
           radioIndex(VerticalOrigin_RG) != s.VerticalOrigin || shownColor_ != s.RulerColor ||
           s.MonitorWidthEditCm != s.MonitorWidthCm ||
           DisplayMag_CB->isChecked() != s.ShowMagnification ||
           Unit_CB->currentIndex() != s.MonitorWidthUnit ||
           edited.MonitorWidthMode != s.SavedMonitorWidthMode ||
           radioIndex(MagnificationDisplayMode_RG) != s.SavedImageMagnificationMode;
}

void TSetRulerDlg::LoadSelectedScale() {
    // currentIndex() is -1 on an empty list, and that is raised to the first record.
    library_.LoadSelectedScale(std::max(0, ScaleFile_CB->currentIndex()));
    // A rebuilt default may have renamed the list.
    if (ScaleFile_CB->count() != library_.store().recordCount() ||
        ScaleFile_CB->itemText(library_.selectedIndex()) !=
            library_.store().names().value(library_.selectedIndex()))
        fillScaleList();
    showStateInControls();
}

// Copies the controls into the live state. The steps must be set before convertFromSteps, which
// derives every other unit's lengths and counts and CurrentH/V from them.
void TSetRulerDlg::CaptureScaleControls() {
    ScaleState& s = library_.state();
    const int unit = ScaleUnit_CB->currentIndex();
    s.Unit = static_cast<int16_t>(unit);
    s.setSteps(unit, hCSpinEdit->value(), vCSpinEdit->value());
    convertFromSteps(s, unit);
    s.HorizontalPosition = radioIndex(HorizontalPos_RG);
    s.VerticalPosition = radioIndex(VerticalPos_RG);
    s.HorizontalOrigin = radioIndex(HorizontalOrigin_RG);
    s.VerticalOrigin = radioIndex(VerticalOrigin_RG);
    s.SavedImageMagnificationMode = radioIndex(MagnificationDisplayMode_RG);
    s.RulerColor = shownColor_;
    s.ShowMagnification = DisplayMag_CB->isChecked();
    s.MonitorWidthMode = ManualAdjust_RB->isChecked() ? 1 : 0;
    s.SavedMonitorWidthMode = s.MonitorWidthMode;
    s.MonitorWidthUnit = Unit_CB->currentIndex();
    s.MonitorWidthCm = s.MonitorWidthEditCm;
    // The combo index is 0-based and ScaleNumber is 1-based, so index 2 becomes scale 3.
    s.ScaleNumber = ScaleFile_CB->currentIndex() + 1;
    library_.stateEdited();
}

void TSetRulerDlg::WriteSelectedScale() {
    library_.WriteSelectedScale();
}

void TSetRulerDlg::AppendScaleRecord() {
    // The prompt starts with "New". A cancelled prompt, or a name that sanitizes to nothing, adds
    // no record.
    const std::optional<QString> name = askName_ ? askName_(QStringLiteral("New")) : std::nullopt;
    if (!name || sanitizeScaleName(*name).isEmpty())
        return;
    library_.AppendScaleRecord(*name, shownColor_);
    library_.save(SaveAsked::ByUser);
    fillScaleList();
    showStateInControls();
}

// Nothing is written and the controls stay as they are when the library refuses the deletion.
void TSetRulerDlg::DeleteSelectedScale() {
    if (!library_.DeleteSelectedScale())
        return;
    library_.save(SaveAsked::ByUser);
    fillScaleList();
    showStateInControls();
}

void TSetRulerDlg::RefreshAfterCalibration(int32_t stepsH, int32_t stepsV) {
    // The calibrated counts go into the edits only; the record stays as
    // saved until Save or OK, so Save lights up and Cancel drops them.
    const int unit = ScaleUnit_CB->currentIndex();
    const bool was = fillingControls_;
    fillingControls_ = true;
    // The counts are clamped to the unit's range because the spin edits would clip them anyway,
    // and the labels must match what the edits hold.
    hCSpinEdit->setValue(clampStepCount(unit, stepsH));
    vCSpinEdit->setValue(clampStepCount(unit, stepsV));
    fillingControls_ = was;
    hLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, hCSpinEdit->value())));
    vLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, vCSpinEdit->value())));
    updateSaveButton();
}

void TSetRulerDlg::ReloadScaleFile() {
    library_.ReloadScaleFile();
    fillScaleList();
    showStateInControls();
}

void TSetRulerDlg::BuildDefaultScales(bool renameOnly) {
    library_.BuildDefaultScales(renameOnly);
    fillScaleList();
    showStateInControls();
}

// After the library has set the scale, only entry 2's text is refreshed, because its name can
// change there. A full refill would lose the current list.
void TSetRulerDlg::SetCurrentScale(bool keepSelection, int lensType, long double distanceCm,
                                   int32_t stepsV, int32_t stepsH) {
    library_.SetCurrentScale(keepSelection, lensType, distanceCm, stepsV, stepsH);
    fillingControls_ = true;
    if (ScaleFile_CB->count() > 2)
        ScaleFile_CB->setItemText(2, library_.store().names().value(2));
    ScaleFile_CB->setCurrentIndex(library_.selectedIndex());
    fillingControls_ = false;
    enableUserRecordButtons();
    // With keepSelection the edits stay as they are. Otherwise the new state is shown.
    if (!keepSelection)
        showStateInControls();
}

// The texts are reapplied on every show, in case the language changed while the dialog was hidden.
void TSetRulerDlg::showEvent(QShowEvent* event) {
    RulerScaleDlg_InfoSet();
    QDialog::showEvent(event);
    const ScaleState& s = library_.state();
    // With neither a manual nor a detected monitor width, the user is asked to enter the
    // horizontal size.
    if (s.MonitorWidthCm == 0 && s.DetectedMonitorWidthCm == 0)
        platform::ShowMessageBox(langText("KeyInHorizontalValue_MsgBox"),
                                 langText("AttentionTitle_MsgBox"), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Attention);
}

// A record is loaded only when the chosen entry differs from the scale in force, so selecting the
// current entry again keeps any unsaved edits.
void TSetRulerDlg::ScaleFile_CBChange() {
    if (fillingControls_)
        return;
    enableUserRecordButtons();
    if (library_.state().ScaleNumber != ScaleFile_CB->currentIndex() + 1)
        LoadSelectedScale();
}

// A unit change shows that unit's stored counts. It does not convert the values currently in the
// edits.
void TSetRulerDlg::ScaleUnit_CBChange() {
    if (fillingControls_)
        return;
    showUnitCounts();
    updateSaveButton();
}

// The label follows every value, including programmatic ones, so it is updated before the guard
// check.
void TSetRulerDlg::hCSpinEditChange() {
    const int unit = ScaleUnit_CB->currentIndex();
    hLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, hCSpinEdit->value())));
    if (fillingControls_)
        return;
    // With the ratio locked, the vertical count follows. verticalEditing_ stops the vertical
    // handler from pushing a value back, so each edit moves the other spin only once.
    if (radioIndex(RulerRatio_RG) == 1 && !verticalEditing_) {
        horizontalEditing_ = true;
        vCSpinEdit->setValue(followingVertical(unit, hCSpinEdit->value(), library_.wideFormat()));
        horizontalEditing_ = false;
    }
    updateSaveButton();
}

void TSetRulerDlg::vCSpinEditChange() {
    const int unit = ScaleUnit_CB->currentIndex();
    vLabel_mm->setText(formatScaleLength(unit, lengthFromSteps(unit, vCSpinEdit->value())));
    if (fillingControls_)
        return;
    if (radioIndex(RulerRatio_RG) == 1 && !horizontalEditing_) {
        verticalEditing_ = true;
        hCSpinEdit->setValue(followingHorizontal(unit, vCSpinEdit->value(), library_.wideFormat()));
        verticalEditing_ = false;
    }
    updateSaveButton();
}

// Running the horizontal handler means locking the ratio at once realigns the vertical count with
// the horizontal one.
void TSetRulerDlg::RulerRatio_RGClick() {
    linkLabel_->setVisible(radioIndex(RulerRatio_RG) == 1);
    hCSpinEditChange();
}

// The spin holds hundredths of the chosen unit. For example, 1874 in inches gives 18.74 × 2.54 ≈
// 47.6 cm in MonitorWidthEditCm.
void TSetRulerDlg::mdh_CSEChange() {
    if (fillingControls_ || ignoreMonitorSpin_)
        return;
    library_.state().MonitorWidthEditCm =
        monitorWidthCmFromSpin(mdh_CSE->value(), Unit_CB->currentIndex());
    library_.stateEdited();
    updateMonitorWidthLabels();
    updateSaveButton();
}

void TSetRulerDlg::Unit_CBChange() {
    if (fillingControls_)
        return;
    // Centimetres stay authoritative: the spin only shows them rounded in
    // the new unit, and that rewrite does not feed back.
    ignoreMonitorSpin_ = true;
    // Without ignoreMonitorSpin_, the rounded display value would be turned back into centimetres
    // and would slightly change the width. For example, 47.6 cm shows as 1874 hundredths of an
    // inch, which maps back to 47.5996 cm.
    mdh_CSE->setValue(
        monitorWidthSpinValue(library_.state().MonitorWidthEditCm, Unit_CB->currentIndex()));
    ignoreMonitorSpin_ = false;
    updateMonitorWidthLabels();
    updateSaveButton();
}

// untickByProgram_ marks the dialog's own unticking, so only the user's clicks reach this handler.
void TSetRulerDlg::DefaultValue_CBClick() {
    if (untickByProgram_)
        return;
    defaultTickClicking_ = true;
    if (DefaultValue_CB->isChecked()) {
        // Without the marker in the store, the default scales cannot be offered, and the tick is
        // undone.
        if (!library_.store().markerExists()) {
            DefaultValue_CB->setChecked(false);
        } else {
            library_.BuildDefaultScales(false);
            fillScaleList();
            showStateInControls();
            // Set after showStateInControls, so the default values shown do not count as edits
            // until the user changes something.
            defaultsShown_ = true;
            SaveBtn->setEnabled(false);
        }
    } else {
        // Unticking drops the built defaults by rereading the file from disk and loading its first
        // record.
        defaultsShown_ = false;
        library_.ReloadScaleFile();
        library_.LoadSelectedScale(0);
        fillScaleList();
        showStateInControls();
    }
    defaultTickClicking_ = false;
}

void TSetRulerDlg::NewBtnClick() {
    AppendScaleRecord();
}

void TSetRulerDlg::SaveBtnClick() {
    CaptureScaleControls();
    WriteSelectedScale();
    // A save that failed (and said why) can be tried again once there is room.
    SaveBtn->setEnabled(!library_.save(SaveAsked::ByUser));
}

void TSetRulerDlg::DeleteBtnClick() {
    DeleteSelectedScale();
}

// Renaming updates the one combo entry in place instead of rebuilding the whole list.
void TSetRulerDlg::RenameBtnClick() {
    if (!askName_)
        return;
    const std::optional<QString> name = askName_(library_.state().ScaleName);
    if (!name || !library_.RenameSelectedScale(*name))
        return;
    library_.save(SaveAsked::ByUser);
    ScaleFile_CB->setItemText(library_.selectedIndex(), library_.state().ScaleName);
}

void TSetRulerDlg::RulerColorBtnClick() {
    if (!askColor_)
        return;
    if (const std::optional<int> c = askColor_(shownColor_)) {
        setShownColor(*c);
        updateSaveButton();
    }
}

void TSetRulerDlg::SemiAutomaticBtnClick() {
    if (!calibrate_)
        return;
    const int unit = ScaleUnit_CB->currentIndex();
    // The calibrator works in the unit now chosen and gives back horizontal and vertical counts,
    // or nothing when it is abandoned.
    if (const auto counts = calibrate_(unit))
        RefreshAfterCalibration(counts->first, counts->second);
}

void TSetRulerDlg::OKBtnClick() {
    // The settings are written when there is no file yet, when there are unsaved edits, or when
    // the default scales are shown, so that OK keeps them.
    if (!library_.store().fileExists() || SaveBtn->isEnabled() || DefaultValue_CB->isChecked()) {
        CaptureScaleControls();
        WriteSelectedScale();
        library_.save(SaveAsked::ByUser);
    }
    // The default tick and the Save state are reset so that the next time the dialog opens it
    // starts clean.
    untickByProgram_ = true;
    DefaultValue_CB->setChecked(false);
    untickByProgram_ = false;
    defaultsShown_ = false;
    SaveBtn->setEnabled(false);
    accept();
}

void TSetRulerDlg::CancelBtnClick() {
    untickByProgram_ = true;
    DefaultValue_CB->setChecked(false);
    untickByProgram_ = false;
    // Defaults built by the tick exist only in memory, so the file is read again before the list
    // is rebuilt.
    if (defaultsShown_) {
        defaultsShown_ = false;
        library_.ReloadScaleFile();
        fillScaleList();
    }
    // Reloading the selected record puts the library state back to its saved values, discarding
    // edits that mdh_CSEChange already wrote into the state.
    LoadSelectedScale();
    reject();
}

} // namespace measure
