// Which files the gallery lists and how it pages them: signatures, regular
// files only (a folder or a pipe with a picture's name is never listed and
// never waited for), name order, and the page counter.

#include "library/GalleryListing.h"

#include "LibraryTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using library::GalleryPaging;
using library::LibraryKind;

// Each row gives count, page, expected last page and counter text, with five files per page. For
// example, 6 files make pages 0 and 1, and 11 files make pages 0 to 2. The counter is one-based
// and padded to three digits, and it widens past 999. A count of -1 means still counting: the last
// page is 0 and the total shows as dashes.
TEST(GalleryPaging, PagesOfFiveAndTheCounter) {
    const struct {
        int count, page;
        int last;
        const char* counter;
    } cases[] = {
        {0, 0, 0, "001/001"}, // an empty folder still shows page 1 of 1
        {1, 0, 0, "001/001"},  {5, 0, 0, "001/001"},  {6, 1, 1, "002/002"},
        {11, 0, 2, "001/003"}, {11, 2, 2, "003/003"}, {5000, 999, 999, "1000/1000"},
        {-1, 3, 0, "004/---"}, // still counting
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GalleryPaging::lastPage(c.count), c.last) << c.count;
        EXPECT_EQ(GalleryPaging::counterText(c.page, c.count), c.counter) << c.count;
    }
    // clampPage brings a page into the range 0 to lastPage(count). With 11 files, 7 becomes 2; -1
    // becomes 0; and with no files every page becomes 0.
    EXPECT_EQ(GalleryPaging::clampPage(7, 11), 2);
    EXPECT_EQ(GalleryPaging::clampPage(-1, 11), 0);
    EXPECT_EQ(GalleryPaging::clampPage(3, 0), 0);
    // pageOf gives the page of a file index: index 9 is the last on page 1, which holds 5 to 9. A
    // negative index gives page 0.
    EXPECT_EQ(GalleryPaging::pageOf(9), 1);
    EXPECT_EQ(GalleryPaging::pageOf(-1), 0);
}

// Kind numbers are 0 for bmp, 1 for jpg or jpeg, 2 for avi, and -1 for no kind. Only the last
// extension counts, its case is ignored, and a bare "jpg" with no dot has no kind.
TEST(GalleryListing, KindsByExtensionInAnyCase) {
    const struct {
        const char* name;
        int kind; // -1: none
    } cases[] = {{"a.bmp", 0}, {"A.BMP", 0},  {"a.jpg", 1}, {"a.JPeG", 1},    {"a.avi", 2},
                 {"a.AVI", 2}, {"a.png", -1}, {"jpg", -1},  {"a.jpg.txt", -1}};
    for (const auto& c : cases) {
        const auto kind = library::libraryKindOfName(c.name);
        EXPECT_EQ(kind ? int(*kind) : -1, c.kind) << c.name;
    }
}

// Names are ordered case-insensitively first, with ties broken by case and uppercase first. The
// comparison is textual, not numeric, so "00002" sorts before "00010" only because of the zero
// padding.
TEST(GalleryListing, SortsWithoutCaseThenByCase) {
    QStringList names{
        "b.jpg", "a.jpg", "C.jpg", "A.jpg", "Jpg_20240101_00010.jpg", "Jpg_20240101_00002.jpg"};
    library::sortLibraryNames(names);
    EXPECT_EQ(names, QStringList({"A.jpg", "a.jpg", "b.jpg", "C.jpg", "Jpg_20240101_00002.jpg",
                                  "Jpg_20240101_00010.jpg"}));
}

// One folder with everything that carries a picture's name.
class GalleryFolder : public ::testing::Test {
protected:
    // The folder holds a case for every outcome: good signatures, content that does not match the
    // extension, a truncated file, an empty file, a one-byte file, folders, pipes, a symlink and a
    // dangling symlink.
    void SetUp() override {
        const QByteArray jpeg = librarytest::jpegBytes(librarytest::quadrants(QSize(64, 48)));
        const QByteArray bmp = librarytest::bmpBytes(librarytest::quadrants(QSize(64, 48)));
        put("a.jpg", jpeg);
        put("B.JPG", jpeg);
        put("c.jpeg", jpeg);
        put("d.jpg", bmp);            // a bitmap named like a JPEG
        put("e.jpg", jpeg.left(200)); // a truncated JPEG: its signature is right
        put("f.bmp", bmp);
        put("g.bmp", jpeg); // a JPEG named like a bitmap
        put("empty.jpg", {});
        put("one.jpg", "\xFF");
        put("notes.txt", "x");
        put("v.avi", "any bytes: videos have no signature check");
        put("w.AVI", "");
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("x.avi"));
        librarytest::makeFifo(path("pipe.jpg"));
        librarytest::makeFifo(path("pipe.avi"));
        ASSERT_TRUE(QFile::link(path("a.jpg"), path("link.jpg")));
        ASSERT_TRUE(QFile::link(path("gone.jpg"), path("dangling.jpg")));
    }
    QString path(const char* name) const { return dir.filePath(name); }
    void put(const char* name, const QByteArray& bytes) {
        librarytest::writeBytes(path(name), bytes);
    }
    QStringList names(const QStringList& paths) const {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).fileName();
        return out;
    }
    QTemporaryDir dir;
};

// The JPEG listing includes .jpeg, an uppercase extension, a truncated file whose leading bytes
// are right, and a symlink to a real JPEG. d.jpg and g.bmp are excluded by their content, whatever
// their names say.
TEST_F(GalleryFolder, ListsOnlyRegularFilesWithTheRightSignature) {
    EXPECT_EQ(names(library::FindFiles(dir.path(), LibraryKind::Jpg)),
              QStringList({"a.jpg", "B.JPG", "c.jpeg", "e.jpg", "link.jpg"}));
    EXPECT_EQ(names(library::FindFiles(dir.path(), LibraryKind::Bmp)), QStringList({"f.bmp"}));
    // Videos are not checked for a signature, but a folder or a pipe named
    // like one is still no video.
    EXPECT_EQ(names(library::FindFiles(dir.path(), LibraryKind::Avi)),
              QStringList({"v.avi", "w.AVI"}));
}

TEST_F(GalleryFolder, ListsFullPathsInTheFolder) {
    // A trailing slash on the folder does not double the separator in the returned full path.
    const QStringList paths = library::FindFiles(dir.path() + "/", LibraryKind::Bmp);
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0], dir.path() + "/f.bmp");
}

TEST_F(GalleryFolder, SignatureChecksByContent) {
    const struct {
        const char* name;
        LibraryKind kind;
        bool listed;
    } cases[] = {
        {"a.jpg", LibraryKind::Jpg, true},        {"d.jpg", LibraryKind::Jpg, false},
        {"e.jpg", LibraryKind::Jpg, true},        {"empty.jpg", LibraryKind::Jpg, false},
        {"one.jpg", LibraryKind::Jpg, false},     {"f.bmp", LibraryKind::Bmp, true},
        {"g.bmp", LibraryKind::Bmp, false},       {"folder.jpg", LibraryKind::Jpg, false},
        {"pipe.jpg", LibraryKind::Jpg, false},    {"x.avi", LibraryKind::Avi, false},
        {"pipe.avi", LibraryKind::Avi, false},    {"v.avi", LibraryKind::Avi, true},
        {"link.jpg", LibraryKind::Jpg, true},     {"dangling.jpg", LibraryKind::Jpg, false},
        {"missing.jpg", LibraryKind::Jpg, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::IsImageFile(path(c.name), c.kind), c.listed) << c.name;
}

// The cancel callback returns true on its third call. From then on nothing is listed, not even a
// partial result, and the callback is not asked again.
TEST_F(GalleryFolder, StopsWhenCancelled) {
    int asked = 0;
    const QStringList paths =
        library::FindFiles(dir.path(), LibraryKind::Jpg, [&] { return ++asked > 2; });
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_EQ(asked, 3);
}

// A missing folder, an empty path and a path to a regular file all give an empty list, not an
// error.
TEST(GalleryListing, AMissingFolderIsAnEmptyList) {
    QTemporaryDir dir;
    EXPECT_TRUE(library::FindFiles(dir.filePath("nowhere"), LibraryKind::Jpg).isEmpty());
    EXPECT_TRUE(library::FindFiles(QString(), LibraryKind::Jpg).isEmpty());
    librarytest::writeBytes(dir.filePath("file"), "x");
    EXPECT_TRUE(library::FindFiles(dir.filePath("file"), LibraryKind::Jpg).isEmpty());
}

} // namespace
