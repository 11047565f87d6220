#pragma once

#include "measure/ScaleLibrary.h"

#include "lang/Retranslate.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace measure {

// Which control of the ruler dialog takes which text (the radio groups'
// items are filled by index, see kGroups in SetRulerDlg.cpp).
std::span<const lang::TextBinding> rulerDialogTexts();

// The ruler dialog ("Setting Ruler"): a view of the named scales, their
// ruler placement and colour, the monitor width and the magnification
// options. The scales belong to the library it is given, which must be
// open before the dialog is made.
class TSetRulerDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSetRulerDlg(ScaleLibrary& library, QWidget* parent = nullptr);
    ~TSetRulerDlg() override;

    // Seams for the modal helpers, so tests can answer them.
    using NameAsker = std::function<std::optional<QString>(const QString& start)>;
    using ColorAsker = std::function<std::optional<int>(int current)>;
    // Runs the calibration window; returns the calibrated counts of `unit`
    // (horizontal, vertical) or nothing when it was not run.
    using Calibrator = std::function<std::optional<std::pair<int32_t, int32_t>>(int unit)>;
    void setNameAsker(NameAsker f) { askName_ = std::move(f); }
    void setColorAsker(ColorAsker f) { askColor_ = std::move(f); }
    void setCalibrator(Calibrator f);

    // Operations other parts call.
    void AppendScaleRecord();
    void LoadSelectedScale();
    void CaptureScaleControls();
    void DeleteSelectedScale();
    void WriteSelectedScale();
    void RefreshAfterCalibration(int32_t stepsH, int32_t stepsV);
    bool ScaleSettingsChanged(bool fromDefaultTick = false);
    void ReloadScaleFile();
    void BuildDefaultScales(bool renameOnly);
    void SetCurrentScale(bool keepSelection, int lensType, long double distanceCm, int32_t stepsV,
                         int32_t stepsH);
    void RulerScaleDlg_InfoSet();

    ScaleLibrary& library() { return library_; }

    // Controls, named as the language pass and the tests find them.
    QComboBox* ScaleFile_CB = nullptr;
    QComboBox* ScaleUnit_CB = nullptr;
    QSpinBox* hCSpinEdit = nullptr;
    QSpinBox* vCSpinEdit = nullptr;
    QLabel* hLabel_mm = nullptr;
    QLabel* vLabel_mm = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* RenameBtn = nullptr;
    QPushButton* RulerColorBtn = nullptr;
    QPushButton* SemiAutomaticBtn = nullptr;
    QLineEdit* Edit_ShowColor = nullptr;
    QGroupBox* RulerRatio_RG = nullptr;
    QGroupBox* HorizontalPos_RG = nullptr;
    QGroupBox* VerticalPos_RG = nullptr;
    QGroupBox* HorizontalOrigin_RG = nullptr;
    QGroupBox* VerticalOrigin_RG = nullptr;
    QGroupBox* MagnificationDisplayMode_RG = nullptr;
    QCheckBox* DisplayMag_CB = nullptr;
    QCheckBox* DefaultValue_CB = nullptr;
    QRadioButton* AutoDetect_RB = nullptr;
    QRadioButton* ManualAdjust_RB = nullptr;
    QSpinBox* mdh_CSE = nullptr;
    QComboBox* Unit_CB = nullptr;
    QLabel* amdh_Label = nullptr;
    QLabel* mmdh_Label = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    int radioIndex(QGroupBox* group) const;
    void setRadioIndex(QGroupBox* group, int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void fillScaleList();
    void showUnitCounts();
    void showStateInControls();
    void updateSaveButton();
    void updateMonitorWidthLabels();
    void setShownColor(int color);
    void enableUserRecordButtons();

    void ScaleFile_CBChange();
    void ScaleUnit_CBChange();
    void hCSpinEditChange();
    void vCSpinEditChange();
    void RulerRatio_RGClick();
    void mdh_CSEChange();
    void Unit_CBChange();
    void DefaultValue_CBClick();
    void NewBtnClick();
    void SaveBtnClick();
    void DeleteBtnClick();
    void RenameBtnClick();
    void RulerColorBtnClick();
    void SemiAutomaticBtnClick();
    void OKBtnClick();
    void CancelBtnClick();

    ScaleLibrary& library_;
    NameAsker askName_;
    ColorAsker askColor_;
    Calibrator calibrate_;
    int shownColor_ = 255;
    bool horizontalEditing_ = false;
    bool verticalEditing_ = false;
    bool defaultTickClicking_ = false;
    bool defaultsShown_ = false;
    bool untickByProgram_ = false;
    bool fillingControls_ = false;
    bool ignoreMonitorSpin_ = false;
    QLabel* linkLabel_ = nullptr;
    std::vector<std::pair<QGroupBox*, QButtonGroup*>> groups_;
};

} // namespace measure
