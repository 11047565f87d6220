// Stills from outside whose headers claim far more than they hold, through
// every path that reads a still: the gallery's thumbnail, opening a still
// into the view (the gallery, "Open File", the viewer's "Open"), and the
// picture loaded to measure on or with a measurement table. Five copies of
// the progressive one in the JPG folder took the program to 4.8 GB and a
// minute of work; each must now be refused (or shown as far as its data
// goes) within a stated memory and time.

#include "library/GalleryPictures.h"
#include "library/Thumbnail.h"
#include "measure/PictureReader.h"

#include "../common/HostileJpegs.h"
#include "../common/ResourceProbe.h"
#include "../common/SanitizerQuarantine.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Above what the program had before the file was read.
constexpr long long kPeakLimit = 256 * kMiB;
constexpr long long kTimeLimitMs = 5000;

QByteArray bmpClaiming(int width, int height) {
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

struct Fixture {
    const char* what;
    QByteArray (*make)();
    const char* name;
};

const Fixture kFixtures[] = {
    {"progressive 16x16 claiming 20000x20000", progressiveBomb, "p.jpg"},
    {"grey progressive claiming 65500x65500", greyProgressiveBomb, "g.jpg"},
    {"baseline 16x16 claiming 20000x20000", baselineBomb, "b.jpg"},
    {"BMP header claiming 30000x30000", [] { return bmpClaiming(30000, 30000); }, "h.bmp"},
};

enum class Path { Thumbnail, OpenStill, Measuring };
const char* const kPathNames[] = {"gallery thumbnail", "open into the view", "measuring"};

} // namespace

TEST(HostilePictures, EveryReadingPathStaysWithinItsMemoryAndTime) {
    QTemporaryDir dir;
    for (const Fixture& f : kFixtures) {
        const QString path = dir.filePath(QLatin1String(f.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.make());
        }
        for (Path p : {Path::Thumbnail, Path::OpenStill, Path::Measuring}) {
            SCOPED_TRACE(std::string(f.what) + " / " + kPathNames[int(p)]);
            bool refused = false;
            const Cost cost = measureCost([&] {
                switch (p) {
                case Path::Thumbnail: {
                    const library::LibraryKind kind = QByteArray(f.name).endsWith(".bmp")
                                                          ? library::LibraryKind::Bmp
                                                          : library::LibraryKind::Jpg;
                    const library::Thumbnail t = library::makeThumbnail(path, kind);
                    // A placeholder, or the few rows the file holds.
                    refused = t.placeholder || t.damaged;
                    break;
                }
                case Path::OpenStill:
                    refused = library::loadStillPicture(path).isNull();
                    break;
                case Path::Measuring:
                    refused = measure::readPictureFile(path).isNull();
                    break;
                }
            });
            EXPECT_TRUE(refused);
            EXPECT_LT(cost.peakGrowthBytes, kPeakLimit);
            EXPECT_LT(cost.milliseconds, kTimeLimitMs);
            std::printf("%-42s %-20s peak +%lld MiB, %lld ms\n", f.what, kPathNames[int(p)],
                        cost.peakGrowthBytes / kMiB, cost.milliseconds);
        }
    }
}
