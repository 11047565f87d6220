// The filters against hand-computed pixels: the grey rule in extended
// precision, complement, binary, and the two neighbourhood filters with
// their wrap-around borders. Every case runs on both kernel sets, the
// vector one and the plain loops.

#include "editor/Filters.h"

#include <QImage>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using editor::ProcMode;

namespace {

QImage solid(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

// The channel bytes of one pixel, as stored (R, G, B).
std::vector<int> px(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

std::vector<int> grey3(int v) {
    return {v, v, v};
}

class EditorFilters : public ::testing::TestWithParam<editor::KernelSet> {
protected:
    void SetUp() override {
        if (GetParam() == editor::KernelSet::Best && !editor::vectorKernelsAvailable())
            GTEST_SKIP() << "this processor has no vector kernels";
        editor::useKernels(GetParam());
    }
    void TearDown() override { editor::useKernels(editor::KernelSet::Best); }
};

TEST_P(EditorFilters, GreyTruncatesTheExtendedPrecisionSum) {
    struct Case {
        QRgb colour;
        int grey;
    } const cases[] = {
        {qRgb(100, 100, 100), 99}, // neutral v gives v - 1
        {qRgb(200, 100, 50), 124}, // R, G, B
        {qRgb(255, 255, 255), 254}, {qRgb(0, 0, 0), 0}, {qRgb(1, 1, 1), 0},
        {qRgb(0, 2, 209), 25},  // 25000 / 1000 exactly, blue tips the sum above 25
        {qRgb(10, 20, 30), 18}, // 2.99 + 11.74 + 3.42
        {qRgb(255, 0, 0), 76},  // 76.245
        {qRgb(0, 255, 0), 149}, // 149.685
        {qRgb(0, 0, 255), 29},  // 29.07
    };
    for (const Case& c : cases) {
        // 40 wide, so the vector body and the plain tail both see the colour.
        const QImage out = editor::filtered(solid(40, 2, c.colour), ProcMode::Grey, 0);
        for (int x : {0, 39})
            EXPECT_EQ(px(out, x, 1), grey3(c.grey))
                << qRed(c.colour) << ',' << qGreen(c.colour) << ',' << qBlue(c.colour);
        EXPECT_EQ(editor::referenceGrey(qRed(c.colour), qGreen(c.colour), qBlue(c.colour)), c.grey);
    }
}

TEST_P(EditorFilters, GreyMatchesTheReferenceForEveryColour) {
    // 4096 x 4096 pixels: every 24-bit colour once.
    QImage all(4096, 4096, QImage::Format_RGB888);
    for (int y = 0; y < 4096; ++y) {
        uchar* p = all.scanLine(y);
        for (int x = 0; x < 4096; ++x, p += 3) {
            const int v = y * 4096 + x;
            p[0] = uchar(v >> 16);
            p[1] = uchar(v >> 8);
            p[2] = uchar(v);
        }
    }
    std::vector<int> table(size_t(1) << 24);
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b)
                table[size_t(r) << 16 | size_t(g) << 8 | size_t(b)] =
                    editor::referenceGrey(r, g, b);
    const QImage out = editor::filtered(all, ProcMode::Grey, 0);
    int wrong = 0;
    for (int y = 0; y < 4096 && wrong < 5; ++y) {
        const uchar* p = out.constScanLine(y);
        for (int x = 0; x < 4096; ++x, p += 3) {
            const int want = table[size_t(y) * 4096 + size_t(x)];
            if (p[0] != want || p[1] != want || p[2] != want) {
                ADD_FAILURE() << "colour " << (y * 4096 + x) << " gives " << int(p[0]) << ", wants "
                              << want;
                if (++wrong == 5)
                    break;
            }
        }
    }
}

TEST_P(EditorFilters, ComplementIsTheDistanceFromTheLevel) {
    const QImage src = solid(37, 3, qRgb(200, 10, 255));
    struct Case {
        int p;
        std::vector<int> want;
    } const cases[] = {
        {0, {55, 245, 0}},     // 255 - c
        {100, {45, 145, 100}}, // |155 - c|
        {255, {200, 10, 255}}, // |0 - c|
        {300, {200, 10, 255}}, // the scroll bar ends at 255
    };
    for (const Case& c : cases) {
        const QImage out = editor::filtered(src, ProcMode::Complement, c.p);
        EXPECT_EQ(px(out, 0, 0), c.want) << "p = " << c.p;
        EXPECT_EQ(px(out, 36, 2), c.want) << "p = " << c.p;
    }
}

TEST_P(EditorFilters, BinaryIsWhereTheLevelIsBelowTheGrey) {
    // Grey 127, 128 and 254 side by side (128 = grey of 129,129,129).
    QImage src(48, 1, QImage::Format_RGB888);
    for (int x = 0; x < 48; ++x) {
        const int v = x < 16 ? 128 : (x < 32 ? 129 : 255);
        src.setPixel(x, 0, qRgb(v, v, v));
    }
    struct Case {
        int p;
        int at127, at128, at254;
    } const cases[] = {
        {127, 0, 255, 255}, // p = 127: white for g >= 128
        {0, 255, 255, 255}, {254, 0, 0, 0}, {253, 0, 0, 255}, {255, 0, 0, 0}, // all black
    };
    for (const Case& c : cases) {
        const QImage out = editor::filtered(src, ProcMode::Binary, c.p);
        EXPECT_EQ(px(out, 3, 0), grey3(c.at127)) << "p = " << c.p;
        EXPECT_EQ(px(out, 20, 0), grey3(c.at128)) << "p = " << c.p;
        EXPECT_EQ(px(out, 47, 0), grey3(c.at254)) << "p = " << c.p;
    }
}

TEST_P(EditorFilters, EdgeOfAUniformPictureIsBlackToTheBorders) {
    for (QSize size : {QSize(1, 1), QSize(2, 2), QSize(40, 3), QSize(70, 5)}) {
        const QImage out = editor::filtered(solid(size.width(), size.height(), qRgb(90, 200, 40)),
                                            ProcMode::Edge, 0);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(px(out, x, y), grey3(0)) << size.width() << 'x' << size.height();
    }
}

TEST_P(EditorFilters, EdgeOfALoneWhitePixelClampsAt255AndZeroAround) {
    QImage src = solid(50, 6, qRgb(0, 0, 0));
    src.setPixel(40, 3, qRgb(255, 255, 255)); // grey 254: 8 x 254 clamps
    const QImage out = editor::filtered(src, ProcMode::Edge, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(px(out, x, y), grey3(x == 40 && y == 3 ? 255 : 0)) << x << ',' << y;
}

// A dark pixel in the corner of a grey-100 field: its eight neighbours,
// across both wrapped borders, see it missing from their sum.
TEST_P(EditorFilters, NeighboursWrapAroundBothBorders) {
    for (QSize size : {QSize(5, 4), QSize(70, 4)}) {
        const int w = size.width(), h = size.height();
        QImage src = solid(w, h, qRgb(101, 101, 101)); // grey 100
        src.setPixel(0, 0, qRgb(0, 0, 0));
        const std::vector<QPoint> around{{w - 1, h - 1}, {0, h - 1}, {1, h - 1}, {w - 1, 0},
                                         {1, 0},         {w - 1, 1}, {0, 1},     {1, 1}};
        struct Case {
            ProcMode mode;
            int centre, around, elsewhere;
        } const cases[] = {
            {ProcMode::Edge, 0, 100, 0},       // 8 x 100 - 7 x 100; 0 - 800 clamps
            {ProcMode::HighPass, 0, 200, 100}, // 9 x 100 - 7 x 100; 900 - 800
        };
        for (const Case& c : cases) {
            const QImage out = editor::filtered(src, c.mode, 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool near =
                        std::find(around.begin(), around.end(), QPoint(x, y)) != around.end();
                    const int want =
                        (x == 0 && y == 0) ? c.centre : (near ? c.around : c.elsewhere);
                    ASSERT_EQ(px(out, x, y), grey3(want))
                        << w << 'x' << h << " at " << x << ',' << y << " mode " << int(c.mode);
                }
        }
    }
}

// A 3 x 3 picture worked out by hand: every neighbour is a wrapped one.
TEST_P(EditorFilters, AThreeByThreePictureByHand) {
    // Greys (neutral pixels of v + 1):     10 20 30
    //                                      40 50 60
    //                                      70 80 90      sum of all = 450
    QImage src(3, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int v = 10 * (3 * y + x + 1) + 1;
            src.setPixel(x, y, qRgb(v, v, v));
        }
    // With wrap-around every 3x3 block is the whole picture: edge =
    // 9c - 450, high-pass = 10c - 450, clamped.
    const QImage edge = editor::filtered(src, ProcMode::Edge, 0);
    const QImage high = editor::filtered(src, ProcMode::HighPass, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int c = 10 * (3 * y + x + 1);
            EXPECT_EQ(px(edge, x, y), grey3(std::clamp(9 * c - 450, 0, 255))) << x << ',' << y;
            EXPECT_EQ(px(high, x, y), grey3(std::clamp(10 * c - 450, 0, 255))) << x << ',' << y;
        }
}

TEST_P(EditorFilters, TheSourceIsNeverChangedAndResultsAreFresh) {
    const QImage src = solid(33, 5, qRgb(12, 34, 56));
    const QImage before = src.copy();
    for (ProcMode m : {ProcMode::Grey, ProcMode::Complement, ProcMode::Edge, ProcMode::Binary,
                       ProcMode::HighPass}) {
        QImage result = src; // shares the source's pixels
        editor::runFilter(src, m, 100, result);
        EXPECT_EQ(src, before);
        EXPECT_NE(result.constBits(), src.constBits());
        EXPECT_EQ(result.format(), QImage::Format_RGB888);
    }
    EXPECT_EQ(editor::filtered(src, ProcMode::None, 0), src);
    EXPECT_TRUE(editor::filtered(QImage(), ProcMode::Grey, 0).isNull());
}

TEST_P(EditorFilters, OtherFormatsAreTakenAsRgb) {
    QImage argb(20, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(200, 100, 50, 255));
    EXPECT_EQ(px(editor::filtered(argb, ProcMode::Grey, 0), 19, 1), grey3(124));
}

INSTANTIATE_TEST_SUITE_P(, EditorFilters,
                         ::testing::Values(editor::KernelSet::Best, editor::KernelSet::Portable),
                         [](const auto& info) {
                             return info.param == editor::KernelSet::Best ? "vector" : "plain";
                         });

// The vector kernels against the plain loops on noise, at widths around
// the vector body's steps and on pictures large enough to be split over
// the cores.
TEST(EditorFilterKernels, VectorAndPlainKernelsAgreeOnNoise) {
    if (!editor::vectorKernelsAvailable())
        GTEST_SKIP() << "this processor has no vector kernels";
    std::mt19937 rng(21);
    for (QSize size : {QSize(1, 1), QSize(31, 2), QSize(32, 3), QSize(33, 1), QSize(34, 4),
                       QSize(65, 7), QSize(97, 3), QSize(1, 40), QSize(700, 400)}) {
        QImage src(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y) {
            uchar* p = src.scanLine(y);
            for (int i = 0; i < 3 * size.width(); ++i)
                p[i] = uchar(rng());
        }
        for (ProcMode m : {ProcMode::Grey, ProcMode::Complement, ProcMode::Edge, ProcMode::Binary,
                           ProcMode::HighPass})
            for (int p : {0, 127, 255}) {
                editor::useKernels(editor::KernelSet::Portable);
                const QImage plain = editor::filtered(src, m, p);
                editor::useKernels(editor::KernelSet::Best);
                const QImage vector = editor::filtered(src, m, p);
                ASSERT_EQ(vector, plain)
                    << size.width() << 'x' << size.height() << " mode " << int(m) << " p " << p;
            }
    }
}

} // namespace
