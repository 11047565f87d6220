// The gallery in the main window: its three tabs and pages, what it lists,
// opening stills, deleting to the desktop trash, following the library as
// files come and go, and the folder commands. Driven through the window
// with a scripted message box, scripted dialogs and a recording desktop.

#include "AppTestSupport.h"
#include "ProgramWindow.h"

#include "app/MainForm.h"
#include "app/ProgramParts.h"
#include "app/ProgramState.h"
#include "app/parts/GalleryPart.h"
#include "camera/StillFiles.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/IniFile.h"
#include "tests/common/WaitFor.h"

#include "TestVideos.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using platform::MsgResult;
using testing_support::waitFor;

// The fill colour comes from testvideo::frameColour, so testvideo::frameOf can read the number
// back from a shown or opened picture; for example plain(7) reads back as 7.
QImage plain(int colour, QSize size = QSize(160, 120)) {
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(testvideo::frameColour(colour));
    return picture;
}

struct GalleryPartTest : ::testing::Test {
    GalleryPartTest() {
        apptest::application();
        // The desktop opener records every URL and returns desktopWorks, so a test can make
        // opening a folder fail.
        platform::setDesktopOpener([this](const QUrl& url) {
            opened << url;
            return desktopWorks;
        });
    }
    ~GalleryPartTest() override {
        // The opener hook is cleared before the form closes, so nothing later calls into the
        // destroyed fixture.
        platform::setDesktopOpener({});
        if (form)
            form->close();
        form.reset();
    }

    // Tests write their files into the default folders before calling start, so the first listing
    // already finds them.
    void start() {
        state = std::make_unique<app::ProgramState>();
        app::GalleryDialogs dialogs;
        // Records "title|start folder" and returns folderAnswer; an empty optional plays a
        // cancelled dialog.
        dialogs.chooseFolder = [this](QWidget*, const QString& title, const QString& start) {
            folderAsked << title + "|" + start;
            return folderAnswer;
        };
        // Records "folder|selected filter"; QStringList::value gives an empty string if the filter
        // index is out of range.
        dialogs.chooseFile = [this](QWidget*, const QString&, const QString& folder,
                                    const QStringList& filters, int& filter) {
            fileAsked << folder + "|" + filters.value(filter);
            return fileAnswer;
        };
        app::PartSeams seams = apptest::testSeams();
        seams.cameras = [] { return std::vector<std::unique_ptr<camera::CameraBackend>>{}; };
        seams.galleryDialogs = dialogs;
        // Where the user puts a still that is saved by hand.
        seams.saveDialog = [this](const library::SaveDialogRequest&) -> std::optional<QString> {
            ++saveAsked;
            return saveWorks ? jpgFolder() + "/saved.jpg" : user.dataHome + "/gone/saved.jpg";
        };
        form = std::make_unique<app::TMainForm>(*state, app::programParts(std::move(seams)), clock);
        // The part pointer is taken before FormCreate, so settle can use it during start.
        part = app::partOf<app::GalleryPart>(*form);
        form->FormCreate();
        settle();
    }
    void settle() {
        // The test fails instead of hanging if the part never reports that it has settled.
        ASSERT_TRUE(waitFor([&] { return part->settled(); }));
    }

    QString bmpFolder() const { return state->settings().DefaultBmpPath; }
    QString jpgFolder() const { return state->settings().DefaultJpgPath; }
    QString aviFolder() const { return state->settings().DefaultAviPath; }
    // Before start(): the default folders by their place under the user.
    QString folder(const char* relative) const {
        // The folder is made at once, so files can be written there before the program exists.
        const QString f = user.defaultFolder(relative);
        QDir().mkpath(f);
        return f;
    }
    void jpeg(const QString& path, int colour) {
        ASSERT_TRUE(camera::writeJpgFile(path, plain(colour), 90).ok) << path.toStdString();
    }
    void bmp(const QString& path, int colour) {
        ASSERT_TRUE(camera::writeBmpFile(path, plain(colour)).ok) << path.toStdString();
    }
    void bytes(const QString& path, const QByteArray& data) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QString stillName(int i) const {
        // The number is padded to five digits with zeros, for example 7 becomes 00007, so the
        // names sort in numeric order.
        return QStringLiteral("Jpg_20261212_%1.jpg").arg(i, 5, 10, QChar('0'));
    }
    void fillJpg(int count) {
        // Still i is filled with colour i, so an opened still can be traced to its number.
        for (int i = 1; i <= count; ++i)
            jpeg(folder("DATA/Image/Jpg") + "/" + stillName(i), i);
    }
    app::GalleryTabPage* page(int tab) const { return part->page(tab); }
    // An empty slot has an empty path, which gives an empty file name, so a page with one still
    // reads as one name followed by four empty strings.
    QStringList slotNames(int tab) const {
        QStringList out;
        for (int s = 0; s < app::GalleryTabPage::kSlots; ++s)
            out << QFileInfo(page(tab)->slotPath(s)).fileName();
        return out;
    }
    QStringList trashed() const {
        // Lists the trash's files folder under the test user's data home; QDir::System also lists
        // special files, so a pipe moved there would be counted.
        return QDir(user.dataHome + "/Trash/files").entryList(QDir::Files | QDir::System);
    }
    // Opens the gallery's context menu as if it were raised on the given tab and slot; item then
    // finds its actions by object name.
    void popup(int tab, int slot) { part->PopupMenu_ListViewPopup(tab, slot); }
    QAction* item(const char* name) const {
        return part->popupMenu()->findChild<QAction*>(QLatin1String(name));
    }
    void trigger(const char* name) {
        QAction* a = item(name);
        ASSERT_NE(a, nullptr) << name;
        // QAction::trigger does nothing on a disabled action, so the enabled check makes a
        // disabled item fail the test instead of passing silently.
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    QStringList askedTexts() const {
        QStringList out;
        for (const auto& m : user.asked)
            out << m.text.section('\n', 0, 0);
        return out;
    }

    apptest::TestUser user;
    platform::FixedClock clock{QDate(2026, 12, 12)};
    std::unique_ptr<app::ProgramState> state;
    std::unique_ptr<app::TMainForm> form;
    app::GalleryPart* part = nullptr;
    QList<QUrl> opened;
    bool desktopWorks = true;
    QStringList folderAsked;
    std::optional<QString> folderAnswer;
    QStringList fileAsked;
    std::optional<QString> fileAnswer;
    int saveAsked = 0;
    bool saveWorks = true;
};

TEST_F(GalleryPartTest, ThreeTabsWithTheJpgTabInFront) {
    start();
    QTabWidget* tabs = part->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->objectName(), "PageControl1");
    EXPECT_EQ(tabs->tabText(0), "BMP Image");
    EXPECT_EQ(tabs->tabText(1), "JPG Image");
    EXPECT_EQ(tabs->tabText(2), "AVI Video");
    // The JPG tab, index 1, is in front and the state agrees.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(state->galleryTab(), 1);
    for (const char* name : {"Bmp_Image1", "Jpg_Image5", "Avi_Bevel3", "JpgNum_Label",
                             "ListAvi_UpDown", "ListBmpPath_Btn", "TabSheet3"})
        EXPECT_NE(tabs->findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(page(1)->folderButton()->text(), "Image Folder");
    EXPECT_EQ(page(2)->folderButton()->text(), "Video Folder");
    // An empty folder shows page 1 of 1.
    EXPECT_EQ(page(1)->counter(), "001/001");
    // The commands of the gallery are on.
    form->UpdateActions();
    for (const char* name : {"OpenFile", "BmpDir", "JpgDir", "AviDir", "RestoreDefaultPath"})
        EXPECT_TRUE(form->command(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(GalleryPartTest, ElevenStillsMakeThreePages) {
    // With five slots a page, 11 stills make three pages: 1 to 5, 6 to 10, and 11 alone.
    fillJpg(11);
    start();
    EXPECT_EQ(page(1)->counter(), "001/003");
    EXPECT_EQ(slotNames(1),
              QStringList({stillName(1), stillName(2), stillName(3), stillName(4), stillName(5)}));
    for (int s = 0; s < 5; ++s)
        EXPECT_TRUE(page(1)->slotHasPicture(s)) << s;
    EXPECT_FALSE(page(1)->previousButton()->isEnabled());

    page(1)->nextButton()->click();
    settle();
    EXPECT_EQ(page(1)->counter(), "002/003");
    page(1)->nextButton()->click();
    settle();
    EXPECT_EQ(page(1)->counter(), "003/003");
    EXPECT_EQ(slotNames(1), QStringList({stillName(11), "", "", "", ""}));
    EXPECT_FALSE(page(1)->nextButton()->isEnabled());
    // An empty slot has no tooltip.
    EXPECT_TRUE(page(1)->thumb(1)->toolTip().isEmpty());
    // Past the last page nothing moves.
    part->PageClick(1, +1);
    settle();
    EXPECT_EQ(part->shownPage(1), 2);
    page(1)->previousButton()->click();
    settle();
    EXPECT_EQ(page(1)->counter(), "002/003");
    // The tooltip gives the full path: the first slot of page two holds still 6.
    EXPECT_EQ(page(1)->thumb(0)->toolTip(), jpgFolder() + "/" + stillName(6));
}

TEST_F(GalleryPartTest, ListsByContentAndOnlyRegularFiles) {
    const QString jpg = folder("DATA/Image/Jpg");
    const QString avi = folder("DATA/Video");
    jpeg(jpg + "/a.jpg", 1);
    // This file ends in .jpg but holds a bitmap, so the JPG tab must leave it out.
    bmp(jpg + "/bitmap.jpg", 2); // a bitmap with a JPEG's name
    QFile whole(jpg + "/a.jpg");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    bytes(jpg + "/cut.jpg", whole.readAll().left(300)); // a truncated JPEG
    ASSERT_TRUE(QDir(jpg).mkdir("folder.jpg"));
    ASSERT_TRUE(testvideo::writeAvi(avi + "/clip.avi", 40));
    ASSERT_TRUE(QDir(avi).mkdir("x.avi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(avi + "/pipe.avi").constData(), 0600), 0);
    start();
    // Listing goes by content and file type: the bitmap, the folder and the pipe are left out,
    // while the truncated JPEG is kept.
    EXPECT_EQ(slotNames(1), QStringList({"a.jpg", "cut.jpg", "", "", ""}));
    EXPECT_TRUE(page(1)->slotHasPicture(1)) << "the truncated JPEG shows what it holds";

    part->tabs()->setCurrentIndex(2);
    settle();
    EXPECT_EQ(state->galleryTab(), 2);
    EXPECT_EQ(slotNames(2), QStringList({"clip.avi", "", "", "", ""}));
    EXPECT_EQ(page(2)->counter(), "001/001");
    const QImage thumb = page(2)->thumb(0)->pixmap().toImage();
    // A video's thumbnail is 128 by 96, and its number, read back with testvideo::frameOf, is 30.
    EXPECT_EQ(thumb.size(), QSize(128, 96));
    EXPECT_EQ(testvideo::frameOf(thumb), 30);
}

TEST_F(GalleryPartTest, OpensAStillByItsContent) {
    const QString jpg = folder("DATA/Image/Jpg");
    jpeg(jpg + "/a.jpg", 3);
    start();
    // Activating a thumbnail loads that file into the view as saved, and frameOf reads back colour
    // 3.
    page(1)->thumb(0)->activated();
    EXPECT_EQ(state->viewFile(), jpg + "/a.jpg");
    EXPECT_FALSE(state->viewUnsaved());
    EXPECT_EQ(testvideo::frameOf(state->viewImage()), 3);

    // "Open File": a bitmap named like a JPEG opens as the bitmap it is.
    bmp(jpg + "/bitmap.jpg", 7);
    fileAnswer = jpg + "/bitmap.jpg";
    form->command("OpenFile")->trigger();
    ASSERT_EQ(fileAsked.size(), 1);
    // The file dialog opens in the JPG folder with the JPEG filter selected.
    EXPECT_TRUE(fileAsked[0].startsWith(jpgFolder() + "|JPEG Image File"));
    EXPECT_EQ(state->viewFile(), jpg + "/bitmap.jpg");
    EXPECT_EQ(testvideo::frameOf(state->viewImage()), 7);

    // What cannot be decoded leaves the view as it was and says so.
    bytes(jpg + "/text.jpg", "no picture here");
    fileAnswer = jpg + "/text.jpg";
    form->command("OpenFile")->trigger();
    EXPECT_EQ(state->viewFile(), jpg + "/bitmap.jpg");
    ASSERT_EQ(user.asked.size(), 1u);
    // The failure message names the file and uses the error icon; the view keeps the bitmap.
    EXPECT_TRUE(user.asked[0].text.contains("text.jpg"));
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);

    // Cancelled dialog: nothing.
    fileAnswer.reset();
    form->command("OpenFile")->trigger();
    EXPECT_EQ(state->viewFile(), jpg + "/bitmap.jpg");
}

TEST_F(GalleryPartTest, AnUnsavedStillIsOfferedForSavingBeforeAnotherOpens) {
    const QString jpg = folder("DATA/Image/Jpg");
    jpeg(jpg + "/a.jpg", 3);
    start();
    const struct {
        MsgResult answer;
        bool saveWorks;
        bool opened;
        int saves;
    } cases[] = {
        {MsgResult::Ok, true, true, 1},     // saved, then opened
        {MsgResult::Ok, false, false, 1},   // the save failed: the still stays
        {MsgResult::Cancel, true, true, 0}, // not wanted: opened without saving
    };
    for (const auto& c : cases) {
        // Each round starts from a newly captured, unsaved still and clears the counters and
        // messages.
        state->setCapturedView(plain(12));
        saveAsked = 0;
        user.asked.clear();
        user.answers = {c.answer};
        saveWorks = c.saveWorks;
        page(1)->thumb(0)->activated();
        // The offer, and when the save failed, the reason.
        ASSERT_EQ(askedTexts().size(), c.answer == MsgResult::Ok && !c.saveWorks ? 2 : 1);
        EXPECT_EQ(user.asked[0].text,
                  "The still in the view has not been saved. Do you want to save it?");
        EXPECT_EQ(saveAsked, c.saves);
        // saved.jpg exists only when the save was both asked for and able to work; it is removed
        // so the next round starts without it.
        EXPECT_EQ(QFile::exists(jpgFolder() + "/saved.jpg"), c.saveWorks && c.saves > 0);
        QFile::remove(jpgFolder() + "/saved.jpg");
        EXPECT_EQ(state->viewFile() == jpg + "/a.jpg", c.opened);
        EXPECT_EQ(state->viewUnsaved(), !c.opened);
    }
}

TEST_F(GalleryPartTest, VideosAreListedButNotOpenedWithoutAPlayer) {
    ASSERT_TRUE(testvideo::writeAvi(folder("DATA/Video") + "/clip.avi", 40));
    start();
    part->tabs()->setCurrentIndex(2);
    settle();
    // Activating a video thumbnail with no video opener leaves the view and its file as they were,
    // and shows no message.
    state->setLoadedView(plain(1), "/somewhere/else.jpg");
    page(2)->thumb(0)->activated();
    EXPECT_EQ(state->viewFile(), "/somewhere/else.jpg");
    EXPECT_TRUE(user.asked.empty());
    popup(2, 0);
    EXPECT_FALSE(item("OpenFile1")->isEnabled());
    EXPECT_TRUE(item("DeleteFile1")->isEnabled());

    QStringList played;
    // Once a video opener is set, both the menu item and the thumbnail play the clip by its full
    // path.
    part->setVideoOpener([&](const QString& path) {
        played << path;
        return true;
    });
    popup(2, 0);
    trigger("OpenFile1");
    page(2)->thumb(0)->activated();
    EXPECT_EQ(played, QStringList({aviFolder() + "/clip.avi", aviFolder() + "/clip.avi"}));
}

TEST_F(GalleryPartTest, CancellingADeleteChangesNothing) {
    const QString jpg = folder("DATA/Image/Jpg");
    jpeg(jpg + "/a.jpg", 1);
    start();
    page(1)->thumb(0)->activated();
    ASSERT_EQ(state->viewFile(), jpg + "/a.jpg");
    popup(1, 0);
    // The scripted answer cancels the trash question, so the file, the view and the trash stay as
    // they were.
    user.answers = {MsgResult::Cancel};
    trigger("DeleteFile1");
    ASSERT_EQ(askedTexts(), QStringList({"Do you want to move this file to the trash?"}));
    EXPECT_TRUE(QFileInfo::exists(jpg + "/a.jpg"));
    EXPECT_EQ(state->viewFile(), jpg + "/a.jpg");
    EXPECT_FALSE(state->viewEmpty());
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(GalleryPartTest, DeletingEmptiesTheViewOnlyWhenItShowsTheFile) {
    const QString jpg = folder("DATA/Image/Jpg");
    jpeg(jpg + "/a.jpg", 1);
    jpeg(jpg + "/b.jpg", 2);
    // Files with the same base name as a still go to the trash with it: a.txt and a.xlsx with
    // a.jpg, and b.txt with b.jpg.
    bytes(jpg + "/a.txt", "table");
    bytes(jpg + "/a.xlsx", "table");
    bytes(jpg + "/b.txt", "table of b");
    start();
    page(1)->thumb(0)->activated(); // a.jpg in the view

    QStringList changed;
    QObject::connect(&form->workbench(), &app::Workbench::libraryChanged,
                     [&](const QString& p) { changed << p; });
    // Another file: the view keeps a.jpg.
    popup(1, 1);
    trigger("DeleteFile1");
    EXPECT_FALSE(QFileInfo::exists(jpg + "/b.jpg"));
    EXPECT_FALSE(QFileInfo::exists(jpg + "/b.txt"));
    EXPECT_EQ(state->viewFile(), jpg + "/a.jpg");
    // libraryChanged is emitted once, with the still's path and not its companion files.
    EXPECT_EQ(changed, QStringList({jpg + "/b.jpg"}));
    settle();
    EXPECT_EQ(slotNames(1), QStringList({"a.jpg", "", "", "", ""}));

    // The file on show, with its tables: the view empties.
    popup(1, 0);
    trigger("DeleteFile1");
    EXPECT_TRUE(state->viewEmpty());
    for (const char* name : {"a.jpg", "a.txt", "a.xlsx"})
        EXPECT_FALSE(QFileInfo::exists(jpg + "/" + name)) << name;
    QStringList inTrash = trashed();
    inTrash.sort();
    EXPECT_EQ(inTrash, QStringList({"a.jpg", "a.txt", "a.xlsx", "b.jpg", "b.txt"}));
    settle();
    EXPECT_EQ(page(1)->counter(), "001/001");
}

TEST_F(GalleryPartTest, AnUnsavedEditOfADeletedFileStays) {
    const QString jpg = folder("DATA/Image/Jpg");
    jpeg(jpg + "/a.jpg", 1);
    start();
    page(1)->thumb(0)->activated();
    // The view holds an unsaved edit of a.jpg, so deleting the file keeps the edited picture.
    state->setEditedView(plain(9));
    popup(1, 0);
    trigger("DeleteFile1");
    EXPECT_FALSE(QFileInfo::exists(jpg + "/a.jpg"));
    EXPECT_FALSE(state->viewEmpty());
    EXPECT_TRUE(state->viewUnsaved());
    EXPECT_EQ(testvideo::frameOf(state->viewImage()), 9);
}

TEST_F(GalleryPartTest, DeleteAllEmptiesTheActiveTabsFolderOfItsKindOnly) {
    const QString bmpDir = folder("DATA/Image/Bmp");
    const QString jpg = folder("DATA/Image/Jpg");
    for (const char* name : {"a.bmp", "b.bmp", "c.BMP"})
        bmp(bmpDir + "/" + name, 4);
    bytes(bmpDir + "/a.txt", "table");
    jpeg(bmpDir + "/photo.jpg", 2);
    // Delete All goes by content: fake.bmp is a JPEG and stays, as do the folder and the pipe
    // named .bmp.
    jpeg(bmpDir + "/fake.bmp", 2); // a JPEG named like a bitmap: not a BMP of the tab
    ASSERT_TRUE(QDir(bmpDir).mkdir("folder.bmp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(bmpDir + "/pipe.bmp").constData(), 0600), 0);
    jpeg(jpg + "/keep.jpg", 1);
    const QString video = folder("DATA/Video");
    bmp(video + "/stray.bmp", 4);
    start();
    // The view shows b.bmp, so Delete All must empty it.
    state->setLoadedView(plain(4), bmpDir + "/b.bmp");
    part->tabs()->setCurrentIndex(0);
    // Every tab is listed again; the video tab's folder is not the one
    // "Delete All" empties.
    form->command("RestoreDefaultPath")->trigger();
    settle();
    EXPECT_EQ(page(0)->counter(), "001/001");
    popup(0, 0);

    user.answers = {MsgResult::Cancel};
    trigger("DeleteAllFile1");
    EXPECT_EQ(askedTexts(),
              QStringList({"Do you want to move every file of this folder to the trash?"}));
    // The question names the folder it is about to empty.
    EXPECT_TRUE(user.asked[0].text.contains(bmpDir));
    EXPECT_TRUE(QFileInfo::exists(bmpDir + "/a.bmp"));
    EXPECT_FALSE(state->viewEmpty());

    popup(0, 0);
    trigger("DeleteAllFile1");
    // Bitmaps of any case are removed, and so is a.txt, whose base name matches a.bmp; the JPG and
    // video folders keep their files.
    for (const char* gone : {"a.bmp", "b.bmp", "c.BMP", "a.txt"})
        EXPECT_FALSE(QFileInfo::exists(bmpDir + "/" + gone)) << gone;
    for (const char* kept : {"photo.jpg", "fake.bmp", "folder.bmp", "pipe.bmp"})
        EXPECT_TRUE(QFileInfo::exists(bmpDir + "/" + kept)) << kept;
    EXPECT_TRUE(QFileInfo::exists(jpg + "/keep.jpg"));
    EXPECT_TRUE(QFileInfo::exists(video + "/stray.bmp"));
    EXPECT_TRUE(state->viewEmpty()) << "it showed b.bmp";
    settle();
    EXPECT_EQ(slotNames(0), QStringList({"", "", "", "", ""}));
}

TEST_F(GalleryPartTest, ANewFileBringsItsTabAndPageToTheFront) {
    fillJpg(11);
    start();
    part->tabs()->setCurrentIndex(2);
    settle();
    const QString fresh = jpgFolder() + "/" + stillName(12);
    jpeg(fresh, 12);
    // A new file's path on libraryChanged brings its tab to the front at the page where the file
    // falls: still 12 joins still 11 on page three.
    emit form->workbench().libraryChanged(fresh);
    settle();
    EXPECT_EQ(part->tabs()->currentIndex(), 1);
    EXPECT_EQ(state->galleryTab(), 1);
    EXPECT_EQ(page(1)->counter(), "003/003");
    EXPECT_EQ(slotNames(1), QStringList({stillName(11), stillName(12), "", "", ""}));

    // Another part brings a tab to the front.
    state->setGalleryTab(0);
    EXPECT_EQ(part->tabs()->currentIndex(), 0);
}

TEST_F(GalleryPartTest, TheTimerListsFilesOthersWrote) {
    start();
    EXPECT_EQ(slotNames(1)[0], "");
    jpeg(jpgFolder() + "/from-elsewhere.jpg", 5);
    // The timer rescans the folder and finds a file that the program did not write.
    part->ListImage_Timer();
    settle();
    EXPECT_EQ(slotNames(1)[0], "from-elsewhere.jpg");
    // Nothing changed: no new listing.
    part->ListImage_Timer();
    // A second tick with no change starts no new listing, so the part is settled at once.
    EXPECT_TRUE(part->settled());
}

TEST_F(GalleryPartTest, TheFolderButtonChoosesAndKeepsTheTabsFolder) {
    const QString mine = user.dir.filePath("my stills");
    QDir().mkpath(mine);
    start();
    jpeg(mine + "/x.jpg", 2);
    folderAnswer = mine;
    page(1)->folderButton()->click();
    ASSERT_EQ(folderAsked.size(), 1);
    // The folder dialog opens at the tab's current folder with the title "Choose a folder".
    EXPECT_EQ(folderAsked[0], "Choose a folder|" + jpgFolder());
    settle();
    EXPECT_EQ(state->settings().CurJpgPath, mine);
    EXPECT_EQ(slotNames(1)[0], "x.jpg");
    // The chosen folder is written to the settings file at once.
    EXPECT_TRUE(user.settingsBytes().contains("DefData.JpgPath=" + mine.toUtf8()));

    // Cancel, or a file instead of a folder: nothing changes.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>(mine + "/x.jpg")}) {
        folderAnswer = answer;
        page(1)->folderButton()->click();
        EXPECT_EQ(state->settings().CurJpgPath, mine);
    }

    // "Restore Default Path" brings all three back.
    state->settings().CurBmpPath = mine;
    // Restore Default Path resets every tab's folder, including the BMP one set just above, and
    // writes the default back to the settings.
    form->command("RestoreDefaultPath")->trigger();
    settle();
    EXPECT_EQ(state->settings().CurBmpPath, bmpFolder());
    EXPECT_EQ(state->settings().CurJpgPath, jpgFolder());
    EXPECT_TRUE(user.settingsBytes().contains("DefData.JpgPath=" + jpgFolder().toUtf8()));
    EXPECT_EQ(slotNames(1)[0], "");
}

TEST_F(GalleryPartTest, FolderItemsOpenOnlyExistingFolders) {
    start();
    form->command("JpgDir")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(jpgFolder()));

    // A folder setting that names a file (or nothing) is never opened: the
    // default folder is, made again if it is missing.
    const QString file = user.dir.filePath("script.sh");
    bytes(file, "#!/bin/sh\n");
    // The BMP folder setting names a file and the default BMP folder is deleted; the command still
    // opens only the default folder, made again.
    state->settings().CurBmpPath = file;
    ASSERT_TRUE(QDir(bmpFolder()).removeRecursively());
    opened.clear();
    form->command("BmpDir")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(bmpFolder()));
    EXPECT_TRUE(QFileInfo(bmpFolder()).isDir());

    // When the desktop cannot open the folder, an error message names the folder.
    desktopWorks = false;
    form->command("AviDir")->trigger();
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_EQ(user.asked[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(user.asked[0].text.contains(aviFolder()));
}

TEST_F(GalleryPartTest, EmptySlotsOfferNoFile) {
    start();
    popup(1, 0);
    // An empty slot turns off Open and Delete in the menu.
    EXPECT_FALSE(item("OpenFile1")->isEnabled());
    EXPECT_FALSE(item("DeleteFile1")->isEnabled());
    // Calling the handlers on an empty slot directly also does nothing: no message, and the view
    // stays empty.
    part->DeleteFile1Click();
    part->ThumbnailDblClick(1, 0);
    EXPECT_TRUE(user.asked.empty());
    EXPECT_TRUE(state->viewEmpty());
}

} // namespace
