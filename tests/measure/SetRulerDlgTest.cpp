/*
 * Drives the ruler-settings dialog through its buttons, spin boxes and radio groups against a
 * scale library opened from a fresh temporary folder. After each action it checks the widgets, the
 * shared ScaleState and the lines of the scale file. Every fixture test gets its dialog from
 * makeDialog, which wires the name and colour prompts to fields the test sets beforehand, so no
 * real prompt opens. Message boxes go to a handler that records their text, so tests can check
 * what the user would be told. The last test answers the modal name prompt from timers while
 * askScaleName waits.
 */
#include "measure/SetRulerDlg.h"
#include "TestData.h"
#include "WidgetEnvironment.h"

#include "measure/NewScaleNameDlg.h"

#include "lang/LangTexts.h"
#include "platform/LineFile.h"
#include "platform/MessageBox.h"

#include "tests/common/SmallDisk.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>

using namespace measure;

namespace {

// Registered during static initialisation, so the widget environment is in place before any test
// here builds a dialog.
[[maybe_unused]] ::testing::Environment* const kWidgets =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

class SetRulerDlgTest : public ::testing::Test {
protected:
    // Each test starts with English texts and an empty DefScaleData.ini in a new Sys folder. Each
    // message box is recorded and answered Ok, so no box waits for a user.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        lang::setCurrentLanguage(QStringLiteral("English"));
        QDir().mkpath(dir_.path() + QStringLiteral("/Sys"));
        QFile marker(markerPath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        platform::setMessageBoxHandler(
            [this](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
                messages_ << text;
                return platform::MsgResult::Ok;
            });
    }
    // The handler captures this fixture, so it is removed before the fixture and its messages_ are
    // destroyed.
    void TearDown() override { platform::setMessageBoxHandler(nullptr); }

    // A dialog as a fresh start makes it: the library opened from the file.
    std::unique_ptr<TSetRulerDlg> makeDialog() {
        // Each library goes into libraries_ so it outlives the dialog handed back. It is opened
        // before the dialog is built on it, as a fresh start does.
        libraries_.push_back(std::make_unique<ScaleLibrary>(dir_.path(), markerPath(), active_));
        libraries_.back()->open();
        auto dlg = std::make_unique<TSetRulerDlg>(*libraries_.back());
        // An empty nextName_ acts as a cancelled prompt; nextColor_ answers the colour prompt the
        // same way.
        dlg->setNameAsker([this](const QString&) { return nextName_; });
        dlg->setColorAsker([this](int) { return nextColor_; });
        return dlg;
    }
    std::vector<std::unique_ptr<ScaleLibrary>> libraries_;
    QString markerPath() const { return dir_.path() + QStringLiteral("/Sys/DefScaleData.ini"); }
    // A file that cannot be read gives an empty list.
    QStringList fileLines() const {
        return platform::readLineFile(dir_.path() + QStringLiteral("/DATA/ScaleData_Temp.txt"))
            .value_or(QStringList());
    }
    // Clicks the button whose id is index in the button group held by the group box.
    static void clickRadio(TSetRulerDlg& dlg, QGroupBox* group, int index) {
        auto* buttons = group->findChild<QButtonGroup*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(index)->click();
        (void)dlg;
    }

    QTemporaryDir dir_;
    ScaleState active_; // the scale in force, as the measuring keeps it
    std::optional<QString> nextName_;
    std::optional<int> nextColor_;
    QStringList messages_;
};

} // namespace

// A fresh file has 45 lines for its three records, 15 each. Record 0 is selected and cannot be
// deleted or renamed. Its counts are hundredths of a millimetre: 3000 shows as 30.00 mm and puts
// CurrentH at 30.
TEST_F(SetRulerDlgTest, CreationBuildsTheFileAndPutsRecordOneInForce) {
    auto dlg = makeDialog();
    EXPECT_EQ(fileLines().size(), 45);
    EXPECT_EQ(dlg->ScaleFile_CB->count(), 3);
    EXPECT_EQ(dlg->ScaleFile_CB->currentIndex(), 0);
    EXPECT_FALSE(dlg->DeleteBtn->isEnabled());
    EXPECT_FALSE(dlg->RenameBtn->isEnabled());
    EXPECT_FALSE(dlg->SaveBtn->isEnabled());
    EXPECT_EQ(dlg->hCSpinEdit->value(), 3000);
    EXPECT_EQ(dlg->vCSpinEdit->value(), 2250);
    EXPECT_EQ(dlg->hLabel_mm->text(), QStringLiteral("30.00 mm"));
    EXPECT_FLOAT_EQ(active_.CurrentH, 30.0f);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Ruler Settings"));
}

TEST_F(SetRulerDlgTest, NewScaleIsAppendedSavedAndSelected) {
    auto dlg = makeDialog();
    nextName_ = QStringLiteral("Lens\r\nA");
    dlg->NewBtn->click();
    ASSERT_EQ(dlg->ScaleFile_CB->count(), 4);
    EXPECT_EQ(dlg->ScaleFile_CB->currentIndex(), 3);
    EXPECT_EQ(dlg->ScaleFile_CB->currentText(), QStringLiteral("LensA"));
    EXPECT_TRUE(dlg->DeleteBtn->isEnabled());
    EXPECT_EQ(dlg->hCSpinEdit->value(), 0);
    const QStringList lines = fileLines();
    ASSERT_EQ(lines.size(), 60);
    EXPECT_EQ(lines[45], QStringLiteral("LensA"));
    EXPECT_EQ(lines[46], QStringLiteral("4"));

    nextName_.reset(); // the user cancels
    // A cancelled prompt adds nothing.
    dlg->NewBtn->click();
    EXPECT_EQ(dlg->ScaleFile_CB->count(), 4);

    // Deleting the added record selects the one before it, turns Delete off again and shrinks the
    // file back to 45 lines.
    dlg->DeleteBtn->click();
    EXPECT_EQ(dlg->ScaleFile_CB->count(), 3);
    EXPECT_EQ(dlg->ScaleFile_CB->currentIndex(), 2);
    EXPECT_FALSE(dlg->DeleteBtn->isEnabled());
    EXPECT_EQ(fileLines().size(), 45);
}

TEST_F(SetRulerDlgTest, FixedRatioMakesTheOtherEditFollow) {
    auto dlg = makeDialog();
    // Index 1 keeps the 3000 to 2250 ratio: 1000 horizontal gives 750 vertical, and 600 vertical
    // gives 800 horizontal. Index 0 lets each edit change alone.
    clickRadio(*dlg, dlg->RulerRatio_RG, 1);
    dlg->hCSpinEdit->setValue(1000);
    EXPECT_EQ(dlg->vCSpinEdit->value(), 750);
    dlg->vCSpinEdit->setValue(600);
    EXPECT_EQ(dlg->hCSpinEdit->value(), 800);
    EXPECT_TRUE(dlg->SaveBtn->isEnabled());
    clickRadio(*dlg, dlg->RulerRatio_RG, 0);
    dlg->hCSpinEdit->setValue(1200);
    EXPECT_EQ(dlg->vCSpinEdit->value(), 600);
    // Entry beyond the unit's maximum is clamped.
    dlg->hCSpinEdit->setValue(99999);
    EXPECT_EQ(dlg->hCSpinEdit->value(), 16500);
}

TEST_F(SetRulerDlgTest, OkSavesTheEditsAndCancelDropsThem) {
    auto dlg = makeDialog();
    nextName_ = QStringLiteral("Mine");
    dlg->NewBtn->click();
    dlg->hCSpinEdit->setValue(640);
    dlg->vCSpinEdit->setValue(480);
    clickRadio(*dlg, dlg->HorizontalPos_RG, 3);
    dlg->CancelBtn->click();
    EXPECT_EQ(dlg->hCSpinEdit->value(), 0);
    EXPECT_EQ(dlg->radioIndex(dlg->HorizontalPos_RG), 2);
    EXPECT_EQ(fileLines()[48], QStringLiteral("0"));

    dlg->hCSpinEdit->setValue(640);
    dlg->vCSpinEdit->setValue(480);
    dlg->ScaleUnit_CB->setCurrentIndex(Inch);
    EXPECT_EQ(dlg->hCSpinEdit->value(), 0); // the unit shows its own stored counts
    dlg->hCSpinEdit->setValue(10000);
    dlg->vCSpinEdit->setValue(7500);
    dlg->OKBtn->click();
    const QStringList lines = fileLines();
    EXPECT_EQ(lines[47], QStringLiteral("1"));
    EXPECT_EQ(lines[48], QStringLiteral("2540"));
    EXPECT_EQ(lines[49], QStringLiteral("1905"));
    EXPECT_EQ(active_.Unit, Inch);
    EXPECT_EQ(active_.InchStepsH, 10000);
}

// Save on a full disk: the user is told why, the file keeps the old scale
// and Save stays lit so it can be tried again once there is room.
TEST_F(SetRulerDlgTest, SaveOnAFullDiskSaysWhyAndCanBeTriedAgain) {
    // The library lives on a small disk while the marker stays in the fixture's folder. The added
    // record brings the file to 60 lines before the disk is filled.
    testing_support::SmallDisk disk;
    KQ_REQUIRE_SMALL_DISK(disk);
    ScaleLibrary library(disk.path(), markerPath(), active_);
    library.open();
    TSetRulerDlg dlg(library);
    dlg.setNameAsker([](const QString&) { return QStringLiteral("Mine"); });
    dlg.NewBtn->click();
    const QString path = disk.path() + QStringLiteral("/DATA/ScaleData_Temp.txt");
    const QStringList before = platform::readLineFile(path).value_or(QStringList());
    ASSERT_EQ(before.size(), 60);
    ASSERT_TRUE(disk.fill());
    // Cleared so only messages from the failing save are counted.
    messages_.clear();

    dlg.hCSpinEdit->setValue(640);
    ASSERT_TRUE(dlg.SaveBtn->isEnabled());
    dlg.SaveBtn->click();
    // The failed write leaves the earlier 60 lines in place. Its single message names the cause
    // with the system's no-space text, and Save stays enabled.
    EXPECT_EQ(platform::readLineFile(path).value_or(QStringList()), before);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("The scales could not be saved")));
    EXPECT_TRUE(messages_[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(dlg.SaveBtn->isEnabled());

    disk.release();
    dlg.SaveBtn->click();
    EXPECT_FALSE(dlg.SaveBtn->isEnabled());
    EXPECT_EQ(platform::readLineFile(path).value_or(QStringList()).value(48),
              QStringLiteral("640"));
}

// With no detected width, auto-detect is disabled and manual is chosen. 4760 hundredths of a
// centimetre is 47.60 cm, or 18.74 in. Five round trips through inches still give back 4760, and
// MonitorWidthEditCm stays 47.6.
TEST_F(SetRulerDlgTest, MonitorWidthUnitTogglesKeepTheCentimetres) {
    active_.DetectedMonitorWidthCm = 0;
    auto dlg = makeDialog();
    dlg->mdh_CSE->setValue(4760);
    EXPECT_FLOAT_EQ(active_.MonitorWidthEditCm, 47.6f);
    EXPECT_EQ(dlg->mmdh_Label->text(), QStringLiteral("47.60 cm"));
    for (int i = 0; i < 5; ++i) {
        dlg->Unit_CB->setCurrentIndex(1);
        EXPECT_EQ(dlg->mdh_CSE->value(), 1874);
        EXPECT_EQ(dlg->mmdh_Label->text(), QStringLiteral("18.74 in."));
        dlg->Unit_CB->setCurrentIndex(0);
        EXPECT_EQ(dlg->mdh_CSE->value(), 4760);
    }
    EXPECT_FLOAT_EQ(active_.MonitorWidthEditCm, 47.6f);
    EXPECT_TRUE(dlg->SaveBtn->isEnabled());
    // Nothing detected: manual only.
    EXPECT_FALSE(dlg->AutoDetect_RB->isEnabled());
    EXPECT_TRUE(dlg->ManualAdjust_RB->isChecked());
}

TEST_F(SetRulerDlgTest, PureWhiteRulerIsStoredOffWhite) {
    auto dlg = makeDialog();
    nextColor_ = 0xFFFFFF;
    dlg->RulerColorBtn->click();
    EXPECT_TRUE(dlg->SaveBtn->isEnabled());
    dlg->SaveBtn->click();
    EXPECT_EQ(fileLines()[9], QString::number(0xFFFFFE));
    EXPECT_EQ(active_.RulerColor, 0xFFFFFE);
}

// Default rebuilds the list to its three records in memory only. The file keeps its 60 lines until
// OK writes the 45, and the box is unchecked afterwards.
TEST_F(SetRulerDlgTest, RulerDefaultRebuildsInMemoryUntilOk) {
    auto dlg = makeDialog();
    nextName_ = QStringLiteral("Mine");
    dlg->NewBtn->click();
    dlg->DefaultValue_CB->click();
    EXPECT_EQ(dlg->ScaleFile_CB->count(), 3);
    EXPECT_EQ(fileLines().size(), 60);
    EXPECT_FALSE(dlg->SaveBtn->isEnabled());
    dlg->OKBtn->click();
    EXPECT_EQ(fileLines().size(), 45);
    EXPECT_FALSE(dlg->DefaultValue_CB->isChecked());
}

// Entry 2 is renamed in place to show the 3.50 cm position and selected. Its 500 horizontal counts
// put CurrentH at 5.0.
TEST_F(SetRulerDlgTest, LensPositionRenamesTheCurrentRecordInTheList) {
    auto dlg = makeDialog();
    dlg->SetCurrentScale(false, 0, 3.5L, 375, 500);
    EXPECT_EQ(dlg->ScaleFile_CB->currentIndex(), 2);
    EXPECT_EQ(dlg->ScaleFile_CB->itemText(2), QStringLiteral("@ Current[3.50cm,Non-contact]"));
    EXPECT_EQ(dlg->hCSpinEdit->value(), 500);
    EXPECT_FLOAT_EQ(active_.CurrentH, 5.0f);
}

// The button stays off until a calibrator is set. Clicking it asks for the millimetre unit and
// puts the returned 320 by 240 into the edits, 320 showing as 3.20 mm.
TEST_F(SetRulerDlgTest, CalibrationFillsTheEditsAndLightsSave) {
    auto dlg = makeDialog();
    EXPECT_FALSE(dlg->SemiAutomaticBtn->isEnabled());
    dlg->setCalibrator([](int unit) -> std::optional<std::pair<int32_t, int32_t>> {
        EXPECT_EQ(unit, Millimetre);
        return std::make_pair(320, 240);
    });
    dlg->SemiAutomaticBtn->click();
    EXPECT_EQ(dlg->hCSpinEdit->value(), 320);
    EXPECT_EQ(dlg->vCSpinEdit->value(), 240);
    EXPECT_EQ(dlg->hLabel_mm->text(), QStringLiteral("3.20 mm"));
    EXPECT_TRUE(dlg->SaveBtn->isEnabled());
}

// Showing the dialog with no monitor width entered raises the box that asks for the horizontal
// value.
TEST_F(SetRulerDlgTest, MissingMonitorWidthIsReportedWhenShown) {
    auto dlg = makeDialog();
    dlg->show();
    ASSERT_FALSE(messages_.isEmpty());
    EXPECT_EQ(messages_.last(), lang::text(QStringLiteral("KeyInHorizontalValue_MsgBox")));
    dlg->hide();
}

// A timer answers the modal prompt from inside its event loop. It polls every 5 ms until the
// prompt is the active modal widget, then enters a blank name first and X1 second.
TEST(NewScaleNameDlg, EmptyNameIsRefusedAndAskedAgain) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    QStringList warnings;
    platform::setMessageBoxHandler(
        [&](const QString& text, const QString& caption, platform::MsgButtons, platform::MsgIcon) {
            warnings << caption + u':' + text;
            return platform::MsgResult::Ok;
        });
    int shown = 0;
    // Answer the modal dialog: first an empty name, then a real one.
    std::function<void()> answer = [&] {
        auto* dlg = qobject_cast<TNewScaleNameDlg*>(QApplication::activeModalWidget());
        if (!dlg) {
            // Prompt not open yet: look again shortly.
            QTimer::singleShot(5, answer);
            return;
        }
        ++shown;
        dlg->InputNameEdit->setText(shown == 1 ? QStringLiteral(" \r\n ") : QStringLiteral("X1"));
        dlg->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        // Another answer is queued only after the blank name, for the prompt that reopens.
        if (shown == 1)
            QTimer::singleShot(5, answer);
    };
    QTimer::singleShot(5, answer);
    // askScaleName blocks until a name is accepted. The blank try must bring exactly one warning,
    // recorded as caption:text.
    const std::optional<QString> name = askScaleName(nullptr, QStringLiteral("New"));
    platform::setMessageBoxHandler(nullptr);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, QStringLiteral("X1"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Attention:Scale name can not is empty")});
}
