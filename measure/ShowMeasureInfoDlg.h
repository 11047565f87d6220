#pragma once

// The label options dialog ("Setting Measure Information"): which value each
// shape family shows, whether the unit follows the value, the precision, the
// label colour and where the label sits. It edits a working copy; OK hands it
// back, Cancel forgets it.

#include "measure/Labels.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace measure {

class TShowMeasureInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit TShowMeasureInfoDlg(QWidget* parent = nullptr);

    // The colour chooser, a seam so tests can answer it: the colour
    // (0x00BBGGRR) chosen, nothing on cancel.
    using ColorAsker = std::function<std::optional<uint32_t>(uint32_t current)>;
    void setColorAsker(ColorAsker f) { askColor_ = std::move(f); }

    // Puts options into the controls (the working copy); the measurement
    // number is kept as it is.
    void setOptions(const LabelOptions& options);
    // The working copy.
    const LabelOptions& options() const { return working_; }
    // Texts of the current language; the item lists are rebuilt, keeping
    // each group's choice.
    void ShowMeasureInfoDlg_InfoSet();

    QGroupBox* LineInfo_GB = nullptr;
    QGroupBox* PolygonInfo_GB = nullptr;
    QGroupBox* CircleInfo_GB = nullptr;
    QGroupBox* EllipseInfo_GB = nullptr;
    QGroupBox* ArcInfo_GB = nullptr;
    QGroupBox* ArchInfo_GB = nullptr;
    QGroupBox* InfoPosition_GB = nullptr;
    QGroupBox* Option_GB = nullptr;
    QCheckBox* DisplayUnit_CB = nullptr;
    QSpinBox* Percision_CSpinEdit = nullptr;
    QLabel* Precision_ST = nullptr;
    QLabel* PrecisionStr_ST = nullptr;
    QLineEdit* Color_Edit = nullptr;
    QPushButton* ChoiceColor_Btn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The radio button of item `index` in `group`; nullptr when it has none.
    QAbstractButton* item(QGroupBox* group, int index) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Group {
        QGroupBox* box;
        QButtonGroup* buttons;
        int LabelOptions::*option;
        const char* caption;
        std::vector<const char*> items;
    };
    void buildControls();
    void showWorkingCopy();
    void showPrecisionStep();
    void showColour();
    void ChoiceColorClick();
    void PrecisionChange();

    std::vector<Group> groups_;
    LabelOptions working_;
    ColorAsker askColor_;
    bool filling_ = false;
};

} // namespace measure
