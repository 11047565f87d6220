// Deleting library files: the measurement tables beside a still go with
// it, nothing but regular files is touched, and failures are reported
// per file without stopping the rest.

#include "library/GalleryDeletes.h"

#include "LibraryTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Removes for real, remembering the order; fails for the names in `refuse`.
struct Remover {
    // asked records file names, not paths, in the order the delete code requests them. A name
    // listed in refuse fails with "refused" and its file is not touched.
    QStringList asked;
    QStringList refuse;
    bool operator()(const QString& path, QString* error) {
        asked << QFileInfo(path).fileName();
        if (refuse.contains(QFileInfo(path).fileName())) {
            *error = QStringLiteral("refused");
            return false;
        }
        return QFile::remove(path);
    }
};

class GalleryDeletes : public ::testing::Test {
protected:
    void put(const char* name) { librarytest::writeBytes(dir.filePath(name), "x"); }
    bool exists(const char* name) const { return QFileInfo::exists(dir.filePath(name)); }
    // The returned function reaches the fixture's `remove` through `this`, so every call is
    // recorded in that one object's asked list. The fixture must outlive the function.
    library::FileRemover remover() {
        return [this](const QString& p, QString* e) { return remove(p, e); };
    }
    QTemporaryDir dir;
    Remover remove;
};

// With true, a still's same-base .txt, .xls and .xlsx go with it, in that order after the picture.
// Jpg_2.txt has another base name, and Jpg_1.jpg.txt has the base "Jpg_1.jpg", so both stay.
TEST_F(GalleryDeletes, AStillTakesItsTablesAlong) {
    for (const char* name :
         {"Jpg_1.jpg", "Jpg_1.txt", "Jpg_1.xls", "Jpg_1.xlsx", "Jpg_2.txt", "Jpg_1.jpg.txt"})
        put(name);
    const library::DeleteReport report =
        library::deleteLibraryFile(dir.filePath("Jpg_1.jpg"), true, remover());
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(remove.asked, QStringList({"Jpg_1.jpg", "Jpg_1.txt", "Jpg_1.xls", "Jpg_1.xlsx"}));
    EXPECT_EQ(report.removed.size(), 4);
    EXPECT_TRUE(exists("Jpg_2.txt"));
    EXPECT_TRUE(exists("Jpg_1.jpg.txt"));
}

TEST_F(GalleryDeletes, AVideoLeavesATextOfTheSameName) {
    put("Avi_1.avi");
    put("Avi_1.txt");
    EXPECT_TRUE(library::deleteLibraryFile(dir.filePath("Avi_1.avi"), false, remover()).ok());
    EXPECT_FALSE(exists("Avi_1.avi"));
    EXPECT_TRUE(exists("Avi_1.txt"));
}

// A folder, a pipe and a missing path each produce exactly one failure, and the remover is never
// called. The regular-file check therefore happens before any removal, and folder.txt is not taken
// along with the folder.
TEST_F(GalleryDeletes, OnlyRegularFilesAreTouched) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    put("folder.txt");
    librarytest::makeFifo(dir.filePath("pipe.avi"));
    for (const char* name : {"folder.jpg", "pipe.avi", "missing.jpg"}) {
        const library::DeleteReport report =
            library::deleteLibraryFile(dir.filePath(name), true, remover());
        EXPECT_FALSE(report.ok()) << name;
        EXPECT_EQ(report.failed.size(), 1) << name;
    }
    EXPECT_TRUE(remove.asked.isEmpty());
    EXPECT_TRUE(exists("folder.jpg"));
    EXPECT_TRUE(exists("folder.txt"));
}

// When the picture itself is refused, its table is not removed. The single failure entry carries
// the remover's own error text.
TEST_F(GalleryDeletes, APictureThatStaysKeepsItsTables) {
    put("a.jpg");
    put("a.txt");
    remove.refuse << "a.jpg";
    const library::DeleteReport report =
        library::deleteLibraryFile(dir.filePath("a.jpg"), true, remover());
    EXPECT_FALSE(report.ok());
    EXPECT_TRUE(exists("a.txt"));
    ASSERT_EQ(report.failed.size(), 1);
    EXPECT_TRUE(report.failed[0].contains("refused"));
}

// Progress is reported once before the first file and once after each file, so three files give
// (0,3), (1,3), (2,3), (3,3). The refusal of b.jpg still lets c.jpg be removed.
TEST_F(GalleryDeletes, AFailureDoesNotStopTheOthersAndProgressCanStop) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        put(name);
    remove.refuse << "b.jpg";
    const QStringList all{dir.filePath("a.jpg"), dir.filePath("b.jpg"), dir.filePath("c.jpg"),
                          dir.filePath("d.jpg")};
    std::vector<std::pair<int, int>> steps;
    library::DeleteReport report =
        library::deleteLibraryFiles(all.mid(0, 3), true, remover(), [&](int done, int total) {
            steps.emplace_back(done, total);
            return true;
        });
    EXPECT_EQ(report.removed.size(), 2);
    EXPECT_EQ(report.failed.size(), 1);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(exists("b.jpg"));

    // A progress callback that returns false at once marks the report cancelled and leaves d.jpg
    // in place.
    report = library::deleteLibraryFiles({dir.filePath("d.jpg")}, true, remover(),
                                         [](int, int) { return false; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(exists("d.jpg"));
}

} // namespace
