/*
 * Tests the naming rules for stills and videos: the daily photo counters and their stamps, the
 * file names and folders built from a tab and a scale prefix, the cleaning of name parts, and
 * reading a format or number back from a path. Clocks are passed in, so each day is either fixed
 * or made to change between readings.
 */
#include "library/NamingRules.h"

#include "measure/ScaleUnits.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace library;

namespace {

// A calendar that turns to the next day after its first answer, as a
// clock does across midnight between two readings.
class MidnightClock final : public platform::Clock {
public:
    explicit MidnightClock(QDate first) : day_(first) {}
    QDate today() const override {
        const QDate d = day_;
        day_ = day_.addDays(1);
        return d;
    }

private:
    // This is mutable because today() is const yet must advance on each call.
    mutable QDate day_;
};

} // namespace

TEST(PhotoNumbers, CountPerKindAndTabAndStartOverOnANewDay) {
    platform::FixedClock clock(QDate(2024, 1, 31));
    // The counters for 31 January are 4, 6 and 2 in that order. The rows below show them to be the
    // BMP still, JPG still and video counts.
    PhotoCounters c{QStringLiteral("20240131"), 4, 6, 2};
    struct Row {
        NumberKind kind;
        int tab;
        QString stamp;
    };
    const Row rows[] = {
        {NumberKind::Still, kBmpTab, "20240131_00005"},
        {NumberKind::Still, kJpgTab, "20240131_00007"},
        {NumberKind::Still, kAviTab, "20240131_00008"}, // a still from the video tab is a JPG
        {NumberKind::Video, kJpgTab, "20240131_00003"},
    };
    for (const Row& row : rows) {
        const auto n = GetPhotoNumber(c, row.kind, row.tab, clock);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->stamp, row.stamp);
    }
    // Each row raised its own counter by one: BMP from 4 to 5, JPG from 6 to 7 and then, through
    // the AVI tab, from 7 to 8, and video from 2 to 3.
    EXPECT_EQ(c, (PhotoCounters{"20240131", 5, 8, 3}));

    // The first still of the next day is number 1, in five digits.
    clock.setToday(QDate(2024, 2, 1));
    const auto next = GetPhotoNumber(c, NumberKind::Still, kJpgTab, clock);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->stamp, "20240201_00001");
    // A new day resets every counter before the JPG one is raised to 1.
    EXPECT_EQ(c, (PhotoCounters{"20240201", 0, 1, 0}));
}

TEST(PhotoNumbers, StampsPastFiveDigitsPrintInFull) {
    EXPECT_EQ(photoStamp(QDate(2020, 12, 22), 7), "20201222_00007");
    // Five digits are zero-padded; 123456 needs six and is printed whole.
    EXPECT_EQ(photoStamp(QDate(2020, 12, 22), 99999), "20201222_99999");
    EXPECT_EQ(photoStamp(QDate(2020, 12, 22), 123456), "20201222_123456");
}

// The day is read once per name: the counter that was reset for a day and
// the stamp that carries the number name the same day.
TEST(PhotoNumbers, TheStampCarriesTheDayTheCounterBelongsTo) {
    MidnightClock clock(QDate(2024, 3, 9));
    PhotoCounters c{QStringLiteral("20240308"), 0, 41, 0};
    // The stored day is 8 March. The clock answers 9 March once, then 10 March. Both the reset and
    // the stamp must use that single reading of the 9th.
    const auto n = GetPhotoNumber(c, NumberKind::Still, kJpgTab, clock);
    ASSERT_TRUE(n);
    EXPECT_EQ(c.TodayDate, "20240309");
    EXPECT_EQ(n->stamp, "20240309_00001");
}

TEST(PhotoNumbers, AnExhaustedCounterOrNoCalendarGivesNoNumber) {
    platform::FixedClock clock(QDate(2024, 1, 1));
    // 2147483647 is the largest int, so the next JPG number cannot be formed.
    PhotoCounters c{QStringLiteral("20240101"), 0, 2147483647, 0};
    EXPECT_FALSE(GetPhotoNumber(c, NumberKind::Still, kJpgTab, clock));
    platform::FixedClock broken{QDate()};
    // An invalid date gives no day to stamp, so no number is given either.
    EXPECT_FALSE(GetPhotoNumber(c, NumberKind::Still, kBmpTab, broken));
    // A damaged negative counter starts from 1 instead of going below.
    c = {QStringLiteral("20240101"), -5, 0, 0};
    EXPECT_EQ(GetPhotoNumber(c, NumberKind::Still, kBmpTab, clock)->number, 1);
}

TEST(StillNames, FollowTheTableOfTabsAndDrawings) {
    struct Row {
        const char* what;
        int tab;
        QString prefix;
        StillFormat format;
        int filter;
        QString proposed, automatic, bmpRedirect, jpgRedirect;
    };
    const QString stamp = "20201222_00007";
    // Automatic paths add the tab's Bmp_ or Jpg_ tag to the name, while the redirects use the
    // proposed name alone, so drawings lose the tag there. The JPG folder given as /j/ still
    // yields single slashes.
    const Row rows[] = {
        {"BMP tab", kBmpTab, "", StillFormat::Bmp, 1, "Bmp_20201222_00007",
         "/b/Bmp_20201222_00007.bmp", "/b/Bmp_20201222_00007.bmp", "/j/Jpg_20201222_00007.jpg"},
        {"JPG tab", kJpgTab, "", StillFormat::Jpeg, 2, "Jpg_20201222_00007",
         "/j/Jpg_20201222_00007.jpg", "/b/Bmp_20201222_00007.bmp", "/j/Jpg_20201222_00007.jpg"},
        {"AVI tab", kAviTab, "", StillFormat::Jpeg, 2, "Jpg_20201222_00007",
         "/j/Jpg_20201222_00007.jpg", "/b/Bmp_20201222_00007.bmp", "/j/Jpg_20201222_00007.jpg"},
        {"BMP drawing", kBmpTab, "h3000v2250mm_", StillFormat::Bmp, 1,
         "h3000v2250mm_20201222_00007", "/b/Bmp_h3000v2250mm_20201222_00007.bmp",
         "/b/h3000v2250mm_20201222_00007.bmp", "/j/h3000v2250mm_20201222_00007.jpg"},
        {"JPG drawing", kJpgTab, "h50v37in_", StillFormat::Jpeg, 2, "h50v37in_20201222_00007",
         "/j/Jpg_h50v37in_20201222_00007.jpg", "/b/h50v37in_20201222_00007.bmp",
         "/j/h50v37in_20201222_00007.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const StillNames n = stillNames({row.tab, stamp, row.prefix, "/b", "/j/"});
        EXPECT_EQ(n.format, row.format);
        EXPECT_EQ(n.filterIndex, row.filter);
        EXPECT_EQ(n.proposedName, row.proposed);
        EXPECT_EQ(n.automaticPath, row.automatic);
        EXPECT_EQ(n.bmpRedirect, row.bmpRedirect);
        EXPECT_EQ(n.jpgRedirect, row.jpgRedirect);
    }
}

TEST(ScaleNamePrefix, IsTheScalesStepCountsInItsUnit) {
    measure::ScaleState s;
    s.MmStepsH = 3000;
    s.MmStepsV = 2250;
    s.InchStepsH = 11811;
    s.InchStepsV = 8858;
    s.MicroStepsH = 30000;
    s.MicroStepsV = 22500;
    s.MilStepsH = 1181;
    s.MilStepsV = 885;
    // Each unit picks its own pair of step counts and its suffix: h takes the H steps and v the V
    // steps.
    const std::pair<int, const char*> rows[] = {
        {measure::Millimetre, "h3000v2250mm_"},
        {measure::Inch, "h11811v8858in_"},
        {measure::Micrometre, "h30000v22500um_"},
        {measure::Mil, "h1181v885mil_"},
        {7, "h3000v2250mm_"}, // a damaged unit reads as millimetres
    };
    for (const auto& [unit, prefix] : rows) {
        s.Unit = int16_t(unit);
        EXPECT_EQ(ScaleNamePrefix(s), prefix);
    }
}

// Whatever reaches a file name from a scale is a plain name part: it can
// neither climb into another folder nor hide the file.
TEST(ScaleNamePrefix, NameTextsAreSanitised) {
    // Slashes, backslashes, leading dots, and control or direction characters are dropped. A long
    // text is cut to 64 characters.
    const std::pair<QString, QString> rows[] = {
        {"../../etc/passwd", "etcpasswd"},
        {"a/b\\c", "abc"},
        {"..hidden", "hidden"},
        {QString::fromUtf8("line\nbreak\ttab\x01"), "linebreaktab"},
        {QString::fromUtf8("evil\u202Etxt.jpg"), "eviltxt.jpg"},
        {"h3000v2250mm_", "h3000v2250mm_"},
        {QString(200, u'x'), QString(64, u'x')},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(sanitizeNamePart(in), out) << in.toStdString();
    // The names built from it stay in their folders.
    const StillNames n = stillNames({kJpgTab, "20240101_00001", "../../x/", "/b", "/j"});
    EXPECT_EQ(n.automaticPath, "/j/Jpg_x20240101_00001.jpg");
    EXPECT_EQ(n.bmpRedirect, "/b/x20240101_00001.bmp");
}

TEST(StillFormats, ComeFromTheExtensionInAnyCase) {
    const std::pair<const char*, std::optional<StillFormat>> rows[] = {
        {"/a/x.bmp", StillFormat::Bmp},   {"/a/x.BMP", StillFormat::Bmp},
        {"/a/x.jpg", StillFormat::Jpeg},  {"/a/x.JPEG", StillFormat::Jpeg},
        {"/a/x.jpeg", StillFormat::Jpeg}, {"/a/x.png", std::nullopt},
        {"/a/x", std::nullopt},           {"/a.jpg/x", std::nullopt},
        {"/a/.jpg", std::nullopt},
    };
    // Only the extension of the last name counts: /a.jpg/x has none, and a name that is only .jpg
    // gives no format either.
    for (const auto& [path, format] : rows)
        EXPECT_EQ(stillFormatOfPath(path), format) << path;
}

TEST(StillFormats, NumberedNamesTakeAnotherNumber) {
    // The trailing number is replaced and grows past five digits as needed: 99999 becomes 100000.
    EXPECT_EQ(withPhotoNumber("/j/Jpg_20240101_00007.jpg", 8), "/j/Jpg_20240101_00008.jpg");
    EXPECT_EQ(withPhotoNumber("/j/Jpg_20240101_99999.jpg", 100000), "/j/Jpg_20240101_100000.jpg");
    EXPECT_EQ(photoNumberOf("/j/h3v2mm_20240101_00042.bmp"), 42);
    EXPECT_FALSE(withPhotoNumber("/j/still.jpg", 3));
    // Digits in the folder name are not a photo number.
    EXPECT_FALSE(photoNumberOf("/j_1/still.jpg"));
}
