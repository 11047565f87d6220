// The gallery's worker: pages and counts arrive as signals, the page before
// the whole of a large folder was checked, a newer request silences an
// older one, and thumbnails follow for the page on show.

#include "library/GalleryLoader.h"

#include "LibraryTestFiles.h"
#include "TestVideos.h"
#include "tests/common/WaitFor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using library::GalleryListing;
using library::GalleryLoader;
using library::LibraryKind;
using testing_support::waitFor;

// One listed emission as the fixture records it, kept with the channel it came on so tests can
// tell tabs apart.
struct Received {
    int channel;
    GalleryListing listing;
};
// One thumbnailReady emission. slot is the thumbnail's index into the listing's paths, which the
// page test checks, and ticket ties it to the request it answers.
struct ReceivedThumbnail {
    int channel;
    quint64 ticket;
    int slot;
    QString path;
    library::Thumbnail thumbnail;
};

// Records every signal of a loader built with 2 into vectors. Tests call request, then settle, to
// drain the loader and the event queue before reading the vectors.
class GalleryLoaderTest : public ::testing::Test {
protected:
    GalleryLoaderTest() {
        // Makes sure the one QCoreApplication exists, since settle delivers the queued signals
        // with processEvents.
        librarytest::application();
        QObject::connect(&loader, &GalleryLoader::listed,
                         [this](int channel, const GalleryListing& l) {
                             listings.push_back({channel, l});
                         });
        QObject::connect(&loader, &GalleryLoader::thumbnailReady,
                         [this](int channel, quint64 ticket, int slot, const QString& path,
                                const library::Thumbnail& t) {
                             thumbnails.push_back({channel, ticket, slot, path, t});
                         });
    }

    // `count` JPEG stills named Jpg_00000.jpg, ...; each a different colour.
    void fill(int count, const QString& folder) {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QImage picture(QSize(160, 120), QImage::Format_RGB888);
            // Colour i lets frameOf read a thumbnail back as the number of the file it came from.
            picture.fill(testvideo::frameColour(i));
            librarytest::writeBytes(folder +
                                        QStringLiteral("/Jpg_%1.jpg").arg(i, 5, 10, QChar('0')),
                                    librarytest::jpegBytes(picture));
        }
    }
    QString name(int i) const { return QStringLiteral("Jpg_%1.jpg").arg(i, 5, 10, QChar('0')); }
    QStringList pathsOf(std::initializer_list<int> numbers) const {
        QStringList out;
        for (int i : numbers)
            out << dir.path() + "/" + name(i);
        return out;
    }
    // Runs until the listing with the final count and its thumbnails came.
    const GalleryListing* settle(quint64 ticket) {
        const GalleryListing* last = nullptr;
        waitFor([&] {
            // waitForDone lets running work end, and processEvents delivers the signals it queued.
            // Both are repeated each round, because thumbnails can still be arriving after the
            // final listing.
            loader.waitForDone();
            QCoreApplication::processEvents();
            // A count of -1 marks a listing sent before the folder was fully counted, so only
            // listings with a known count qualify, and the latest of them wins.
            for (const Received& r : listings)
                if (r.listing.ticket == ticket && r.listing.count >= 0)
                    last = &r.listing;
            if (!last)
                return false;
            // A listing with no paths settles at once, since zero thumbnails meet zero paths.
            int shown = 0;
            for (const ReceivedThumbnail& t : thumbnails)
                shown += t.ticket == ticket && last->paths.contains(t.path);
            return shown >= last->paths.size();
        });
        return last;
    }

    QTemporaryDir dir;
    GalleryLoader loader{2};
    std::vector<Received> listings;
    std::vector<ReceivedThumbnail> thumbnails;
};

// Eleven stills in pages of five give pages 0-4, 5-9 and 10 alone. Asking for page 9 is clamped to
// the last page, 2.
TEST_F(GalleryLoaderTest, PagesOfAFolderOfElevenStills) {
    fill(11, dir.path());
    const struct {
        int asked;
        int page;
        QStringList paths;
    } cases[] = {
        {0, 0, pathsOf({0, 1, 2, 3, 4})},
        {1, 1, pathsOf({5, 6, 7, 8, 9})},
        {2, 2, pathsOf({10})},
        {9, 2, pathsOf({10})}, // past the end: the last page
    };
    for (const auto& c : cases) {
        const quint64 ticket =
            loader.request(1, {LibraryKind::Jpg, dir.path(), c.asked, QString()});
        const GalleryListing* l = settle(ticket);
        ASSERT_NE(l, nullptr) << c.asked;
        EXPECT_EQ(l->count, 11);
        EXPECT_EQ(l->page, c.page);
        EXPECT_EQ(l->paths, c.paths);
        // Each slot's thumbnail is the colour of its file.
        for (const ReceivedThumbnail& t : thumbnails) {
            // The vector also keeps every earlier request's thumbnails; the ticket keeps only this
            // request's.
            if (t.ticket != ticket)
                continue;
            EXPECT_EQ(t.path, l->paths.value(t.slot));
            EXPECT_FALSE(t.thumbnail.placeholder);
            // The base name Jpg_00007 gives 00007 after its four-letter prefix, so 7 is the colour
            // frame expected.
            const int number = QFileInfo(t.path).baseName().mid(4).toInt();
            EXPECT_EQ(testvideo::frameOf(t.thumbnail.image), number) << t.path.toStdString();
        }
    }
}

TEST_F(GalleryLoaderTest, ShowsThePageBeforeTheWholeFolderIsChecked) {
    fill(12, dir.path());
    const quint64 ticket = loader.request(1, {LibraryKind::Jpg, dir.path(), 0, QString()});
    ASSERT_NE(settle(ticket), nullptr);
    std::vector<int> counts;
    for (const Received& r : listings)
        if (r.listing.ticket == ticket)
            counts.push_back(r.listing.count);
    // The page as soon as its five were found, then the count.
    EXPECT_EQ(counts, (std::vector<int>{-1, 12}));
    // The first emission, sent before the count, already carries the five paths of page 0.
    EXPECT_EQ(listings.front().listing.paths, pathsOf({0, 1, 2, 3, 4}));
}

// Fourteen stills in pages of five put name 9 on page 1 (5-9), name 13 on page 2 and name 0 on
// page 0. A focus not in the folder leaves the asked page 1 and reports focusFound false.
TEST_F(GalleryLoaderTest, JumpsToThePageOfANewFile) {
    fill(14, dir.path());
    const struct {
        QString focus;
        int page;
        bool found;
    } cases[] = {
        {dir.path() + "/" + name(9), 1, true},
        {dir.path() + "/" + name(13), 2, true},
        {dir.path() + "/" + name(0), 0, true},
        {dir.path() + "/missing.jpg", 1, false}, // not listed: the page asked for
        {"/elsewhere/" + name(13), 1, false},    // another folder
    };
    for (const auto& c : cases) {
        const quint64 ticket = loader.request(1, {LibraryKind::Jpg, dir.path(), 1, c.focus});
        const GalleryListing* l = settle(ticket);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->page, c.page) << c.focus.toStdString();
        EXPECT_EQ(l->focusFound, c.found) << c.focus.toStdString();
    }
}

// Thirty stills give the first request more work. The second request, on the same channel 1,
// supersedes it, while a Bmp request runs alongside on channel 0.
TEST_F(GalleryLoaderTest, ANewerRequestSilencesTheOlderOne) {
    fill(30, dir.path());
    const QString other = dir.filePath("other");
    fill(3, other);
    const quint64 stale = loader.request(1, {LibraryKind::Jpg, dir.path(), 0, QString()});
    const quint64 fresh = loader.request(1, {LibraryKind::Jpg, other, 0, QString()});
    // Another tab is not affected by either.
    const quint64 bmp = loader.request(0, {LibraryKind::Bmp, dir.path(), 0, QString()});
    const GalleryListing* l = settle(fresh);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 3);
    // Settling the other channel as well lets all work finish before the test checks that no
    // signal ever carried the stale ticket.
    ASSERT_NE(settle(bmp), nullptr);
    for (const Received& r : listings)
        EXPECT_NE(r.listing.ticket, stale);
    for (const ReceivedThumbnail& t : thumbnails)
        EXPECT_NE(t.ticket, stale);

    // First a cancel with nothing pending, then a cancel right after a request: the second must
    // keep the new ticket from emitting anything.
    loader.cancel(1);
    const quint64 cancelled = loader.request(1, {LibraryKind::Jpg, dir.path(), 0, QString()});
    loader.cancel(1);
    loader.waitForDone();
    QCoreApplication::processEvents();
    for (const Received& r : listings)
        EXPECT_NE(r.listing.ticket, cancelled);
}

// Asking for page 3 in a folder with no entries, or with no folder at all, comes back as page 0
// with a count of 0.
TEST_F(GalleryLoaderTest, AnEmptyOrMissingFolderIsPageOneOfOne) {
    for (const QString& folder : {dir.path(), dir.filePath("missing")}) {
        const quint64 ticket = loader.request(2, {LibraryKind::Avi, folder, 3, QString()});
        const GalleryListing* l = settle(ticket);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(l->page, 0);
        EXPECT_TRUE(l->paths.isEmpty());
    }
}

TEST_F(GalleryLoaderTest, VideosAndAChangedFileGetFreshThumbnails) {
    const QString video = dir.filePath("clip.avi");
    ASSERT_TRUE(testvideo::writeAvi(video, 40));
    // Bytes that are not a video must still get a thumbnail, flagged as a placeholder.
    librarytest::writeBytes(dir.filePath("broken.avi"), "not a video");
    quint64 ticket = loader.request(2, {LibraryKind::Avi, dir.path(), 0, QString()});
    ASSERT_NE(settle(ticket), nullptr);
    // The map is keyed by file name, so a later thumbnail for the same file replaces an earlier
    // one.
    std::map<QString, library::Thumbnail> shown;
    for (const ReceivedThumbnail& t : thumbnails)
        shown[QFileInfo(t.path).fileName()] = t.thumbnail;
    EXPECT_TRUE(shown["broken.avi"].placeholder);
    EXPECT_FALSE(shown["clip.avi"].placeholder);
    EXPECT_EQ(testvideo::frameOf(shown["clip.avi"].image), 30);

    // The same name with other contents is decoded again, not taken from
    // the cache.
    ASSERT_TRUE(QFile::remove(video));
    ASSERT_TRUE(testvideo::writeAvi(video, 20));
    // Clearing drops the first run's thumbnails, so the loop below sees only the second run's.
    thumbnails.clear();
    ticket = loader.request(2, {LibraryKind::Avi, dir.path(), 0, QString()});
    ASSERT_NE(settle(ticket), nullptr);
    for (const ReceivedThumbnail& t : thumbnails) {
        if (t.path == video) {
            EXPECT_EQ(testvideo::frameOf(t.thumbnail.image), 19);
        }
    }
}

} // namespace
