// The label options dialog: it shows the options it is given, edits a
// working copy and hands it back; white and precision 0 are kept as the
// settings hold them. (The QApplication comes from SetRulerDlgTest.cpp.)
#include "TestData.h"

#include "measure/ShowMeasureInfoDlg.h"

#include "lang/LangTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace measure;

namespace {

LabelOptions stored() {
    LabelOptions o;
    o.CircleItem = 4;
    o.EllipseItem = 3;
    o.Precision = 2;
    o.ShowUnit = false;
    o.LabelPosition = 0;
    o.TextColor = 0x00FF00;
    o.Number = 7;
    return o;
}

} // namespace

TEST(ShowMeasureInfoDlg, ShowsTheOptionsAndEditsAWorkingCopy) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    TShowMeasureInfoDlg dlg;
    dlg.setOptions(stored());
    EXPECT_TRUE(dlg.item(dlg.CircleInfo_GB, 4)->isChecked());
    EXPECT_TRUE(dlg.item(dlg.InfoPosition_GB, 0)->isChecked());
    EXPECT_FALSE(dlg.DisplayUnit_CB->isChecked());
    EXPECT_EQ(dlg.Percision_CSpinEdit->value(), 2);
    EXPECT_EQ(dlg.PrecisionStr_ST->text(), QStringLiteral("0.01"));

    dlg.item(dlg.ArcInfo_GB, 5)->click();
    dlg.item(dlg.LineInfo_GB, 0)->click();
    dlg.DisplayUnit_CB->click();
    dlg.Percision_CSpinEdit->setValue(4);
    EXPECT_EQ(dlg.PrecisionStr_ST->text(), QStringLiteral("0.0001"));
    const LabelOptions o = dlg.options();
    EXPECT_EQ(o.ArcItem, 5);
    EXPECT_EQ(o.LineItem, 0);
    EXPECT_TRUE(o.ShowUnit);
    EXPECT_EQ(o.Precision, 4);
    EXPECT_EQ(o.CircleItem, 4);
    EXPECT_EQ(o.Number, 7); // not the dialog's business
}

TEST(ShowMeasureInfoDlg, TextsOfTheLanguageWithTheEllipseRepeatingTheCircle) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    TShowMeasureInfoDlg dlg;
    dlg.ShowMeasureInfoDlg_InfoSet();
    EXPECT_EQ(dlg.windowTitle(), lang::text(QStringLiteral("SMI_ShowMeasureInfo_Dlg")));
    EXPECT_FALSE(dlg.windowTitle().isEmpty());
    EXPECT_EQ(dlg.PolygonInfo_GB->title(), lang::text(QStringLiteral("SMI_PolygonInfo_Dlg")));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dlg.item(dlg.EllipseInfo_GB, i)->text(), dlg.item(dlg.CircleInfo_GB, i)->text());
    EXPECT_EQ(dlg.item(dlg.ArcInfo_GB, 5)->text(), lang::text(QStringLiteral("SMI_AngleItem_Dlg")));
    EXPECT_EQ(dlg.item(dlg.ArchInfo_GB, 3), nullptr); // the dialog offers three arch items
    EXPECT_FALSE(dlg.OKBtn->text().isEmpty());
}

TEST(ShowMeasureInfoDlg, KeepsWhatOnlyTheSettingsFileCanHold) {
    LabelOptions o = stored();
    o.ArchItem = 5;  // chord length and beyond are not offered
    o.Precision = 0; // reachable only through the settings file
    o.TextColor = 0xFFFFFF;
    TShowMeasureInfoDlg dlg;
    dlg.setOptions(o);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dlg.item(dlg.ArchInfo_GB, i)->isChecked());
    EXPECT_EQ(dlg.Percision_CSpinEdit->value(), 0);
    EXPECT_EQ(dlg.PrecisionStr_ST->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.options().ArchItem, 5);
    EXPECT_EQ(dlg.options().Precision, 0);
    EXPECT_EQ(dlg.options().TextColor, 0xFFFFFEu); // white is the overlay's key
}

TEST(ShowMeasureInfoDlg, AChosenWhiteIsStoredOneStepOff) {
    TShowMeasureInfoDlg dlg;
    dlg.setOptions(stored());
    uint32_t offered = 0;
    dlg.setColorAsker([&](uint32_t current) -> std::optional<uint32_t> {
        offered = current;
        return 0xFFFFFFu;
    });
    dlg.ChoiceColor_Btn->click();
    EXPECT_EQ(offered, 0x00FF00u);
    EXPECT_EQ(dlg.options().TextColor, 0xFFFFFEu);
    dlg.setColorAsker([](uint32_t) { return std::nullopt; });
    dlg.ChoiceColor_Btn->click();
    EXPECT_EQ(dlg.options().TextColor, 0xFFFFFEu);
}
