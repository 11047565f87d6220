// The processing toolbar, the editor's toolbars and its view with the text
// box, driven with the mouse and keyboard as a user would, on the
// offscreen platform; and their texts against the shipped languages.

#include "editor/EditorPanel.h"
#include "editor/EditorTexts.h"
#include "editor/ImageEditToolbars.h"
#include "editor/ImageProcessToolbar.h"
#include "editor/StillTools.h"
#include "editor/TextBoxGeometry.h"

#include "lang/LangTexts.h"
#include "lang/Languages.h"
#include "platform/IniFile.h"

#include "FakeProgram.h"
#include "WidgetEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

// Registers WidgetEnvironment before any test runs; the constant exists only so the call happens
// during static initialisation.
[[maybe_unused]] ::testing::Environment* const kWidgets =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

using namespace editor;

namespace {

// The still's only colour. Its grey level is 0.299*40 + 0.587*90 + 0.114*160 = 83, which the
// filter tests below rely on.
const QColor kPaper(40, 90, 160);

// The still's panel of the main window with the editor's widgets in it.
class EditorWidgets : public ::testing::Test {
protected:
    // The colour dialog is replaced by a lambda that records the requested dialog's name and
    // returns dialogAnswer, so no real dialog opens. The still is handed to tools only after the
    // panel and toolbars exist.
    void SetUp() override {
        program.view = picture(300, 200, kPaper);
        window.resize(800, 500);
        panel = new TEditorPanel(tools, &window);
        panel->setGeometry(0, 0, 400, 300);
        bars = new TImageEditToolbars(tools, &window);
        bars->ToolBar_ImageEdit1->move(0, 310);
        bars->ToolBar_ImageEdit2->move(0, 350);
        process = new TImageProcessToolbar(tools, &window);
        process->move(0, 400);
        bars->setColourDialog([this](const QColor&, const QString&, const char* name, QWidget*) {
            dialogs.emplace_back(name);
            return dialogAnswer;
        });
        window.show();
        tools.setStill(program.view);
    }
    void settle() { QCoreApplication::processEvents(); }
    // Mouse positions on the panel.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(panel, (from + to) / 2);
        QTest::mouseMove(panel, to);
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }

    FakeProgram program;
    SystemClipboard clipboard;
    // Built from program and clipboard, so those two must stay declared above it: members are
    // initialised in declaration order.
    StillTools tools{program.host(), clipboard};
    QWidget window;
    TEditorPanel* panel = nullptr;
    TImageEditToolbars* bars = nullptr;
    TImageProcessToolbar* process = nullptr;
    std::vector<std::string> dialogs;
    // An invalid QColor here stands for a cancelled dialog.
    QColor dialogAnswer = Qt::blue;
};

TEST_F(EditorWidgets, ToolbarsShowWhileTheirModeIsOn) {
    settle();
    // Before the editor mode is on, its toolbar and the panel stay hidden; ExitToolBar hides them
    // again.
    EXPECT_FALSE(bars->ToolBar_ImageEdit1->isVisible());
    EXPECT_FALSE(panel->isVisible());
    tools.toggleEditor();
    settle();
    EXPECT_TRUE(bars->ToolBar_ImageEdit1->isVisible());
    EXPECT_TRUE(bars->ToolBar_ImageEdit2->isVisible());
    EXPECT_TRUE(panel->isVisible());
    bars->ExitToolBar->click();
    settle();
    EXPECT_FALSE(bars->ToolBar_ImageEdit1->isVisible());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(EditorWidgets, FilterButtonsAreOneAtATimeAndDriveTheScrollBar) {
    tools.toggleProcessing();
    process->GrayLevel_Btn->click();
    EXPECT_EQ(program.view.pixelColor(0, 0), QColor(83, 83, 83)); // 11.96 + 52.83 + 18.24
    EXPECT_FALSE(process->ScrollBar->isEnabled());
    process->Binary_Btn->click();
    EXPECT_FALSE(process->GrayLevel_Btn->isChecked());
    EXPECT_TRUE(process->Binary_Btn->isChecked());
    EXPECT_TRUE(process->ScrollBar->isEnabled());
    // With grey 83 and a threshold of 127 the pixel turns black; lowering the threshold to 50
    // turns it white.
    EXPECT_EQ(process->ScrollBar->value(), 127);
    EXPECT_EQ(program.view.pixelColor(0, 0), QColor(0, 0, 0));
    process->ScrollBar->setValue(50);
    EXPECT_EQ(program.view.pixelColor(0, 0), QColor(255, 255, 255));
    process->Binary_Btn->click(); // released: back to the still
    EXPECT_EQ(program.view.pixelColor(0, 0), kPaper);
    EXPECT_FALSE(process->ScrollBar->isEnabled());
    process->Complement_Btn->click();
    process->Original_Btn->click();
    EXPECT_FALSE(process->Complement_Btn->isChecked());
    EXPECT_EQ(program.view.pixelColor(0, 0), kPaper);
}

TEST_F(EditorWidgets, DrawingWithTheMouseOnTheView) {
    tools.toggleEditor();
    settle();
    // 300 x 200 at its own size, centred in the 400 x 300 panel at (50, 50).
    EXPECT_EQ(tools.editor().viewRect(), QRect(50, 50, 300, 200));
    EXPECT_TRUE(bars->DrawStyle->isEnabled());
    bars->DrawStyleItems[6]->trigger(); // Rectangle
    settle();
    // Panel points minus the view's (50, 50) offset give picture corners (20, 20) and (100, 70),
    // so picture pixel (20, 40) lies on the rectangle's left side.
    drag({70, 70}, {150, 120});
    EXPECT_EQ(program.view.pixelColor(20, 40), QColor(Qt::red));
    EXPECT_TRUE(bars->Undo->isEnabled());
    bars->Undo->click();
    settle();
    EXPECT_EQ(program.view.pixelColor(20, 40), kPaper);
    EXPECT_TRUE(bars->Redo->isEnabled());
}

TEST_F(EditorWidgets, TheColourButtonAsksItsDialog) {
    tools.toggleEditor();
    settle();
    bars->Color->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "Draw_ColorDialog");
    EXPECT_EQ(tools.editor().drawStyle().color, QColor(Qt::blue));
    dialogAnswer = QColor(); // cancelled
    bars->Color->click();
    EXPECT_EQ(tools.editor().drawStyle().color, QColor(Qt::blue));
}

TEST_F(EditorWidgets, TheTextBoxIsPlacedTypedIntoResizedAndWritten) {
    tools.toggleEditor();
    settle();
    bars->Text->click();
    settle();
    EXPECT_TRUE(bars->ComboBox_TextSize->isEnabled());
    drag({60, 60}, {160, 100}); // 100 by 40
    TEditorTextBox* box = panel->RichEdit_TextOut;
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(60, 60, 100, 40));
    // The last drag spot sits 4 px in from the box's far corner at (160, 100).
    EXPECT_EQ(panel->DragSpots[7]->pos(), QPoint(156, 96));
    EXPECT_TRUE(panel->textBoxShowing());

    QTest::keyClicks(box, QString(40, 'x'));
    settle();
    EXPECT_EQ(box->width(), 210) << "the box grows with its text";

    // Drag the right edge far past the view's right edge (at 350).
    QWidget* vp = box->viewport();
    const QPoint edge(box->width() - 2, 20);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(vp, edge + QPoint(400, 0));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, edge + QPoint(400, 0));
    settle();
    // The view spans panel x 50..349, so the box's right edge is clamped to 350 however far the
    // mouse goes.
    EXPECT_EQ(box->geometry().right() + 1, 350) << "stopped at the view's edge";

    // The next press on the view writes the text.
    drag({300, 240}, {300, 240});
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(panel->DragSpots[0]->isVisible());
    EXPECT_EQ(tools.editor().stepCount(), 2);
    // Picture (100, 45) is panel (150, 95), inside the box, so it shows the box's white
    // background.
    EXPECT_EQ(program.view.pixelColor(100, 45), QColor(Qt::white)) << "the background";
    EXPECT_LT(program.view.pixelColor(15, 15).lightness(), 250) << "ink of the text";
}

TEST_F(EditorWidgets, ReleasingTheTextToolDropsTheText) {
    tools.toggleEditor();
    settle();
    bars->Text->click();
    drag({60, 60}, {160, 100});
    QTest::keyClicks(panel->RichEdit_TextOut, QStringLiteral("dropped"));
    bars->Text->click();
    settle();
    EXPECT_FALSE(panel->RichEdit_TextOut->isVisible());
    EXPECT_TRUE(panel->RichEdit_TextOut->toPlainText().isEmpty());
    // Releasing the tool discards the text without adding a step, leaving the count at 1.
    EXPECT_EQ(tools.editor().stepCount(), 1);
    EXPECT_FALSE(bars->ComboBox_TextSize->isEnabled());
}

TEST_F(EditorWidgets, ThePopupMenuCutsTheWholePicture) {
    tools.toggleEditor();
    settle();
    QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    settle();
    EXPECT_TRUE(panel->TntPM_ViewerImage->isVisible());
    EXPECT_TRUE(panel->VI_Cut->isEnabled());
    panel->TntPM_ViewerImage->hide();
    // Triggered directly after hiding the menu. Cutting copies the whole 300 x 200 picture to the
    // clipboard, fills it white and marks it unsaved.
    panel->VI_Cut->trigger();
    EXPECT_EQ(clipboard.image().size(), QSize(300, 200));
    EXPECT_EQ(program.view.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_TRUE(program.unsaved);
}

TEST_F(EditorWidgets, EveryControlTheTextTablesNameExists) {
    QStringList missing = lang::Retranslate(*process, imageProcessTexts());
    missing += lang::Retranslate(*panel, editorViewTexts());
    // The editor's table covers both of its toolbars.
    QStringList first = lang::Retranslate(*bars->ToolBar_ImageEdit1, imageEditTexts());
    // A name that is missing from only one toolbar belongs to the other, so only names missing
    // from both count as missing.
    const QStringList second = lang::Retranslate(*bars->ToolBar_ImageEdit2, imageEditTexts());
    for (const QString& name : first)
        if (second.contains(name))
            missing << name;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
}

TEST_F(EditorWidgets, TextsComeFromTheLanguageFile) {
    lang::setCurrentLanguage(QStringLiteral("German"));
    bars->applyTexts();
    panel->applyTexts();
    EXPECT_FALSE(bars->Undo->toolTip().isEmpty());
    EXPECT_EQ(bars->Undo->toolTip(), lang::text(QStringLiteral("ImgBar_Undo->Hint")));
    EXPECT_EQ(panel->VI_Paste->text(), lang::text(QStringLiteral("VI_Paste->Caption")));
    // EXPECT does not abort the test, so English is always restored here for the tests that
    // follow.
    lang::setCurrentLanguage(QStringLiteral("English"));
}

TEST(EditorLanguageFiles, EveryShippedLanguageHasTheEditorsKeys) {
    std::vector<QString> keys;
    for (const auto& table : {imageProcessTexts(), imageEditTexts(), editorViewTexts()})
        for (const lang::TextBinding& b : table)
            keys.push_back(QLatin1String(b.key));
    for (const char* k : editorFixedKeys())
        keys.push_back(QLatin1String(k));
    for (const lang::LanguageInfo& l : lang::languageTable()) {
        const QString name = QLatin1String(l.name);
        platform::DataFileRead read;
        // Each language's file is read from the test data folder, and its keys are looked up in a
        // section named after the language.
        const platform::IniFile ini = platform::IniFile::load(
            QStringLiteral(KQ_TEST_DATA_DIR) + "/Lang/" + name + ".ini", &read);
        ASSERT_EQ(read.status, platform::ReadStatus::Ok) << name.toStdString();
        QStringList missing;
        for (const QString& key : keys)
            if (ini.value(name, key).value_or(QString()).trimmed().isEmpty())
                missing << key;
        EXPECT_TRUE(missing.isEmpty())
            << name.toStdString() << ": " << missing.join(' ').toStdString();
    }
}

} // namespace
