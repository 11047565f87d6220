// The measurement engine without a window system: a plain QCoreApplication,
// as a headless command or a server-side tool runs it. Labels cannot be
// written without fonts, but shapes are measured, placed and handed to the
// table all the same.
#include "TestData.h"

#include "measure/Labels.h"
#include "measure/MeasureEngine.h"
#include "measure/MeasureTableSink.h"
#include "measure/ScaleUnits.h"
#include "measure/Shapes.h"

#include "lang/LangTexts.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace measure;

namespace {

class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        useBuiltProgramData();
        // No platform plugin either: CTest sets the offscreen one for the
        // widget tests, and with it Qt finds fonts even without a GUI app.
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        static int argc = 1;
        static char name[] = "measure_headless_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QCoreApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kCore =
    ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

} // namespace

TEST(Headless, LabelsArePlacedAndRowsMadeWithoutFonts) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    ShapeData s;
    s.Kind = ST_Line;
    s.P1 = {100, 100};
    s.P2 = {400, 500};
    LabelOptions o;
    o.Number = 3;
    QImage bitmap(640, 480, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    const auto rows = ShowDrawInfo(bitmap, s, o, ScaleFactors{0.01f, 0.01f}, Millimetre);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Number, QStringLiteral("[03]"));
    EXPECT_EQ(rows[0].Value, QStringLiteral("5.000"));
    EXPECT_GT(labelReferenceWidth(), 0);
    EXPECT_GT(labelTextHeight(), 0);
}

namespace {

struct CountingSink : MeasureTableSink {
    void SetCurrentTableRow(int) override {}
    void addMeasureRow(const MeasureRow& row) override { rows.push_back(row); }
    void ClearMeasureTable() override { rows.clear(); }
    bool ConsumePendingClear() override { return false; }
    bool SaveMeasureInfo(const QString&) override { return false; }
    std::vector<MeasureRow> rows;
};

} // namespace

TEST(Headless, TheEngineMeasuresWithoutAWindowSystem) {
    lang::setCurrentLanguage(QStringLiteral("English"));
    ScaleState scale;
    scale.MmStepsH = 800;
    scale.MmStepsV = 600;
    convertFromSteps(scale, Millimetre);
    LabelOptions options;
    CountingSink sink;
    MeasureEngine engine(scale, options);
    engine.setTableSink(&sink);
    engine.setViewSizes({640, 480}, {640, 480});
    engine.setOverlap(true);
    for (int y : {100, 200}) {
        MouseInput in;
        in.x = 100;
        in.y = y;
        engine.mousePress(in);
        engine.mouseRelease(in);
        in.x = 180;
        engine.mouseMove(in);
        engine.mousePress(in);
        engine.mouseRelease(in);
    }
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[1].Value, QStringLiteral("1.000"));
    engine.UndoList();
    EXPECT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(engine.drawingLayer().size(), QSize(640, 480));
    EXPECT_FALSE(engine.renderDrawing(QImage(1280, 960, QImage::Format_RGB888)).isNull());
}
