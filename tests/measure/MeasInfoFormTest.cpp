// The "Measurement Info" window: its options, saving beside a picture,
// loading a table with its picture, opening through the desktop, the file
// list and its deletions to the trash, and the table's "Delete".

#include "HostileTables.h"
#include "TestData.h"
#include "WidgetEnvironment.h"

#include "measure/MeasInfoForm.h"
#include "measure/MeasureTableFiles.h"

#include "lang/LangTexts.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"

#include "../common/ResourceProbe.h"
#include "../common/SanitizerQuarantine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using measure::MeasureRow;
using measure::TMeasInfoForm;

// Registers the widget environment with gtest at static initialization, so it is set up before any
// test runs; gtest takes ownership of it, and the pointer is kept only to make the registration
// happen.
[[maybe_unused]] ::testing::Environment* const kWidgets =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

// Builds one "Line" measurement row with a two-digit, zero-padded number in brackets, so
// lineRow(3, "4.000") gives "[03]", "Line", "Length(L)", "4.000", "mm".
MeasureRow lineRow(int number, const char* value) {
    return {QStringLiteral("[%1]").arg(number, 2, 10, QLatin1Char('0')), QStringLiteral("Line"),
            QStringLiteral("Length(L)"), QLatin1String(value), QStringLiteral("mm")};
}

// Each test gets a fresh temporary folder holding its own home and pictures folder, a table and a
// form bound to it. Hooks record messages, desktop openings, shown pictures, frame clears, stored
// options and removed files, so nothing reaches the real desktop.
class MeasInfoFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every other path comes from the temporary folder, so the test stops here if it could not
        // be made.
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home");
        folder = dir.filePath("pictures");
        QDir().mkpath(home);
        QDir().mkpath(folder);
        // HOME and XDG_DATA_HOME point into the temporary folder, so the trash the form moves
        // files to is home/.local/share/Trash, which trashed() reads.
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        // Fixes the language so the tests can compare controls and messages with the English
        // texts.
        lang::setCurrentLanguage(QStringLiteral("English"));
        // Each message box is recorded and answered Ok, so no dialog blocks a test; tests read
        // `messages` to see what the user would have been told.
        platform::setMessageBoxHandler(
            [this](const QString& text, const QString&, platform::MsgButtons, platform::MsgIcon) {
                messages << text;
                return platform::MsgResult::Ok;
            });
        // Records each URL given to the desktop and answers with openerWorks, so a test can make
        // opening fail.
        platform::setDesktopOpener([this](const QUrl& url) {
            opened << url;
            return openerWorks;
        });
        // The form works on the fixture's `table`, so tests can check the table directly after
        // acting on the form.
        form = std::make_unique<TMeasInfoForm>(table);
        // Keeps the decoded picture and its path so tests can check which picture a load showed
        // and its size.
        form->setPictureShower([this](const QImage& picture, const QString& path) {
            shownPicture = picture;
            shownPath = path;
            return true;
        });
        // Stands in for clearing the drawing: it counts the call and empties the table, so
        // framesCleared tells whether a load got as far as replacing the frame.
        form->setClearFrame([this] {
            ++framesCleared;
            table.ClearMeasureTable();
        });
        // Used when ListMeasureFiles is given an empty folder.
        form->setGalleryFolder([this] { return folder; });
        // Mirrors every emitted option set into `stored`, so tests see what would be written to
        // the settings.
        QObject::connect(form.get(), &TMeasInfoForm::optionsChanged,
                         [this](const measure::MeasInfoOptions& o) { stored = o; });
        // Collects removed paths in emission order.
        QObject::connect(form.get(), &TMeasInfoForm::fileRemoved,
                         [this](const QString& p) { removed << p; });
    }
    // The handlers capture `this`; resetting them to empty keeps the global hooks from outliving
    // the fixture.
    void TearDown() override {
        platform::setMessageBoxHandler({});
        platform::setDesktopOpener({});
    }

    // Numbers rows from 1 in call order, and each call starts again at [01].
    void addLines(std::initializer_list<const char*> values) {
        int n = 0;
        for (const char* v : values)
            form->addMeasureRow(lineRow(++n, v));
    }
    // A measurement picture and its table, as saving a drawing leaves them.
    QString savePictureAndTable(const char* stem, int format, bool extraInfo = false,
                                std::initializer_list<const char*> values = {"10.000", "20.000"}) {
        // The path has no extension: the picture gets ".jpg" and the table gets the extension of
        // its format.
        const QString base = folder + "/" + stem;
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(base + ".jpg", "JPG"));
        // Turns saving on, with extra info as asked and stay-on-top off, before the rows are
        // added.
        form->applyOptions({true, extraInfo, false, format});
        addLines(values);
        EXPECT_TRUE(form->SaveMeasureInfo(base));
        // Returns the table's own path, for example stem "Jpg_1" with format 1 gives folder +
        // "/Jpg_1.xls", as DeleteAllEmptiesTheList expects.
        return base + measure::tableFormatExtension(format);
    }
    // File names in the trash's files folder, sorted by name; the list is empty if that folder
    // does not exist.
    QStringList trashed() const {
        return QDir(home + "/.local/share/Trash/files").entryList(QDir::Files, QDir::Name);
    }
    // Column 1 of each list item holds the full path; exactly the matching item ends up selected
    // and every other item is deselected.
    void selectListed(const QString& path) {
        for (int i = 0; i < form->MI_FileListTable->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = form->MI_FileListTable->topLevelItem(i);
            item->setSelected(item->text(1) == path);
        }
    }

    // The temporary folder and everything in it is removed when the fixture ends.
    QTemporaryDir dir;
    QString home;
    QString folder;
    // Declared before `form`, so the table is built first and destroyed last, outliving the form
    // that refers to it.
    measure::MeasureTable table;
    std::unique_ptr<TMeasInfoForm> form;
    QStringList messages;
    QList<QUrl> opened;
    // Tests set this to false to make the desktop opener report failure.
    bool openerWorks = true;
    QImage shownPicture;
    QString shownPath;
    int framesCleared = 0;
    // Starts default-constructed; StoredOptionsComeIntoTheControls compares against that default.
    measure::MeasInfoOptions stored;
    QStringList removed;
};

// Checks the fixed window size, the English texts of the controls, and the header labels of both
// grids.
TEST_F(MeasInfoFormTest, ShowsItsControlsWithTheLanguageTexts) {
    EXPECT_EQ(form->size(), QSize(727, 466));
    EXPECT_EQ(form->windowTitle(), "Measurement Info");
    EXPECT_EQ(form->MI_FunctionOption->title(), "Function Option");
    EXPECT_EQ(form->MI_WithInfoSelect->text(), "Saving measure info");
    EXPECT_EQ(form->MI_ExtraInfoSelect->text(), "Extra info");
    EXPECT_EQ(form->MI_StayOnTopSelect->text(), "Dialog stay on top");
    EXPECT_EQ(form->MI_OutputFormat->title(), "Output Format");
    EXPECT_EQ(form->formatButtons[2]->text(), ".xlsx");
    EXPECT_EQ(form->MI_FL_DeleteAllItem->text(), "Delete All");
    // Retranslating with the form's own text list is expected to report nothing back.
    EXPECT_TRUE(lang::Retranslate(*form, measure::measInfoFormTexts()).isEmpty());
    const QAbstractItemModel* model = form->MI_MeasTable->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "No.");
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Unit");
    EXPECT_EQ(form->MI_FileListTable->headerItem()->text(0), "Measured Picture");
    // A fresh grid shows one empty row even before any measurement.
    EXPECT_EQ(model->rowCount(), 1); // the empty row
}

// The grid's columns have the window's own widths, in the window system's
// device-independent pixels (so a screen of two device pixels to one takes
// them twice as wide), also after a table was loaded; a cell too narrow
// for its text shows it whole as its tooltip.
TEST_F(MeasInfoFormTest, TheTableColumnsHaveTheirSetWidths) {
    // Expected widths of the five grid columns, checked once on a fresh form and again after
    // loading a table.
    const int widths[] = {29, 167, 162, 103, 25};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form->MI_MeasTable->columnWidth(c), widths[c]) << c;
    const QString path = savePictureAndTable("Jpg_20240101_00007", 0);
    ASSERT_TRUE(form->LoadMeasureInfo(path));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form->MI_MeasTable->columnWidth(c), widths[c]) << c;
    const QAbstractItemModel* model = form->MI_MeasTable->model();
    // The unit column is narrow, so its cell carries its text as a tooltip.
    EXPECT_EQ(model->data(model->index(0, 4), Qt::ToolTipRole).toString(), "mm");
    // A measurement number reads whole in its column, margins included.
    const QFontMetrics metrics(form->MI_MeasTable->font());
    // Six pixels are allowed for the cell margins around the widest two-digit number.
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("[00]")) + 6, widths[0]);
    EXPECT_EQ(form->MI_MeasTable->textElideMode(), Qt::ElideNone);
}

TEST_F(MeasInfoFormTest, StoredOptionsComeIntoTheControls) {
    // applyOptions sets every control, applies the stay-on-top window flag, and emits
    // optionsChanged, so `stored` matches the applied set.
    form->applyOptions({true, true, true, 2});
    EXPECT_TRUE(form->MI_WithInfoSelect->isChecked());
    EXPECT_TRUE(form->MI_ExtraInfoSelect->isChecked());
    EXPECT_TRUE(form->MI_StayOnTopSelect->isChecked());
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->formatButtons[2]->isChecked());
    EXPECT_EQ(stored, (measure::MeasInfoOptions{true, true, true, 2}));

    // Format 7 is outside the three buttons, so button 0 is checked and the stored options equal
    // the default ones rather than keeping 7.
    form->applyOptions({false, false, false, 7}); // damaged setting: ".txt"
    EXPECT_TRUE(form->formatButtons[0]->isChecked());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(stored, (measure::MeasInfoOptions{}));
}

// Each click emits optionsChanged on its own, so `stored` follows every single click.
TEST_F(MeasInfoFormTest, ClickingTheOptionsStoresThem) {
    form->MI_WithInfoSelect->click();
    EXPECT_TRUE(stored.withInfo);
    form->formatButtons[1]->click();
    EXPECT_EQ(stored.format, 1);
    addLines({"1.000", "2.000"});
    // With two line rows, ticking extra info gives 6 table rows: the header, the two lines and
    // three extra rows.
    form->MI_ExtraInfoSelect->click();
    EXPECT_TRUE(stored.extraInfo);
    EXPECT_EQ(table.rowCount(), 6);
    form->MI_StayOnTopSelect->click();
    EXPECT_TRUE(stored.onTop);
}

// Extra info is ticked before a Circle row arrives; that row clears the tick, disables the box and
// stores the change.
TEST_F(MeasInfoFormTest, ARowOfAnotherKindUnticksAndDisablesExtraInfo) {
    form->applyOptions({false, true, false, 0});
    addLines({"1.000", "2.000"});
    form->addMeasureRow({"[03]", "Circle", "Area(A)", "3.142", "mm2"});
    EXPECT_FALSE(form->MI_ExtraInfoSelect->isChecked());
    EXPECT_FALSE(form->MI_ExtraInfoSelect->isEnabled());
    EXPECT_FALSE(stored.extraInfo);
    // Clearing through the table rather than the form enables the box again, so the form follows
    // the table's own changes.
    table.ClearMeasureTable();
    EXPECT_TRUE(form->MI_ExtraInfoSelect->isEnabled());
}

// With saving not chosen, the save still reports success but writes no file and leaves no pending
// clear.
TEST_F(MeasInfoFormTest, SavingIsOffUnlessChosen) {
    addLines({"1.000"});
    EXPECT_TRUE(form->SaveMeasureInfo(folder + "/Jpg_1"));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(table.ConsumePendingClear());
}

TEST_F(MeasInfoFormTest, SavesInTheChosenFormatAndListsIt) {
    // Each format starts from an empty table, so the two saved lines are rows 1 and 2 and row 2
    // column 3 holds "20.000".
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        table.ClearMeasureTable();
        const QString path = savePictureAndTable("Jpg_20240101_00001", format);
        const auto back = measure::readTableFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->rows.value(0).value(0), "No.");
        EXPECT_EQ(back->rows.value(2).value(3), "20.000");
        EXPECT_EQ(form->fileListFolder(), folder);
        // The list shows only the current format, so files from earlier loop passes are not
        // listed.
        EXPECT_EQ(form->listedFiles(), QStringList({path}));
        EXPECT_TRUE(table.ConsumePendingClear()); // the next press starts afresh
    }
}

// The parent folders do not exist, so writing fails; the message names the full target path with
// format 0's ".txt".
TEST_F(MeasInfoFormTest, AFailedSaveIsReportedNeverAsSuccess) {
    form->applyOptions({true, false, false, 0});
    addLines({"1.000"});
    EXPECT_FALSE(form->SaveMeasureInfo(dir.filePath("missing/folder/Jpg_1")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The measurement table could not be saved."));
    EXPECT_TRUE(messages[0].contains("missing/folder/Jpg_1.txt"));
    // Nothing was saved: the next press on the video keeps the drawing.
    EXPECT_FALSE(table.ConsumePendingClear());
}

// Saved with extra info, so the file holds the header, two lines and three extra rows.
TEST_F(MeasInfoFormTest, LoadingRestoresTheRowsAndShowsThePicture) {
    const QString path = savePictureAndTable("Jpg_20240101_00002", 0, true);
    table.ClearMeasureTable();
    // A measurement already on screen, which a successful load must replace.
    form->addMeasureRow(lineRow(1, "99.000")); // a measurement on the screen

    ASSERT_TRUE(form->LoadMeasureInfo(path));
    // Loading clears the frame exactly once before filling the table.
    EXPECT_EQ(framesCleared, 1);
    EXPECT_EQ(table.rowCount(), 6);
    // Row 3 is the first extra row: the sum of 10.000 and 20.000.
    EXPECT_EQ(table.cell(measure::ColValue, 3), "30.000");
    EXPECT_TRUE(form->MI_ExtraInfoSelect->isChecked());
    EXPECT_EQ(shownPath, folder + "/Jpg_20240101_00002.jpg");
    EXPECT_EQ(shownPicture.size(), QSize(64, 48));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(table.ConsumePendingClear());
}

// A file that does not parse as a table is refused before the frame is touched: the existing row
// stays and one message explains why.
TEST_F(MeasInfoFormTest, ADamagedFileChangesNothing) {
    addLines({"5.000"});
    QFile bad(folder + "/bad.txt");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a table\r\n");
    bad.close();
    EXPECT_FALSE(form->LoadMeasureInfo(bad.fileName()));
    EXPECT_EQ(framesCleared, 0);
    EXPECT_EQ(table.cell(measure::ColValue, 1), "5.000");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The measurement table could not be read."));
}

// The last process id the system gave out.
pid_t lastProcessId() {
    QFile f("/proc/sys/kernel/ns_last_pid");
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

// The children of this process among those started after `since`.
QList<pid_t> childProcessesSince(pid_t since) {
    QList<pid_t> children;
    const QByteArray self = QByteArray::number(::getpid());
    for (pid_t pid = since + 1; pid <= since + 400; ++pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may contain spaces or ")", so parsing starts after the
        // last ")". For "812 (a b) S 700 ...", the fields are "S", "700", ..., and fields[1] is
        // the parent id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self)
            children << pid;
    }
    return children;
}

// The .xls reader runs in a child process. Stopped for real (SIGSTOP), it
// used to freeze the window for 30 s until the wait gave up; now the window
// goes on, shows the progress with a Cancel, and Cancel ends the load at
// once, leaving the table as it was and no child behind.
TEST_F(MeasInfoFormTest, AStoppedXlsReaderNeitherFreezesTheWindowNorOutlastsCancel) {
    addLines({"5.000"});
    // A 20,000-row .xls takes the reader's child long enough that the stopper thread can find it
    // and stop it while it runs.
    measure::TableContent big;
    big.rows.append({"No.", "Type", "Item", "Value", "Unit"});
    for (int i = 1; i <= 20000; ++i)
        big.rows.append({QStringLiteral("[%1]").arg(i), "Line", "Length(L)",
                         QString::number(i * 0.5, 'f', 3), "mm"});
    const QString path = folder + "/big.xls";
    ASSERT_TRUE(measure::writeTableFile(path, measure::TableFormat::Xls, big));

    // The user loads from the window on the screen.
    form->show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    // Beside the window, as another program would: find the reader's child
    // and stop it.
    std::atomic<pid_t> reader{0};
    std::atomic<qint64> stoppedAt{-1};
    std::atomic<bool> looking{true};
    // Taken before the load starts, so the reader's child gets an id above it.
    const pid_t since = lastProcessId();
    // Stops only the first child found, then leaves; `looking` ends the search if the load returns
    // first.
    std::thread stopper([&] {
        while (looking && reader == 0) {
            const QList<pid_t> children = childProcessesSince(since);
            if (!children.isEmpty() && ::kill(children.first(), SIGSTOP) == 0) {
                stoppedAt = clock.elapsed();
                reader = children.first();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // leave the window its share
        }
    });
    // The 5 ms timer can fire only while the event loop runs, so the gap between ticks is how long
    // the window stood still; ticks at 100 and 420 ms give a 320 ms stall, over the 250 ms limit.
    qint64 lastTick = 0, longestStall = 0, stallAt = 0;
    bool dialogShown = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestStall) {
            longestStall = now - lastTick;
            stallAt = now;
        }
        lastTick = now;
        // Until the child is stopped, the timer only tracks stalls.
        if (reader == 0)
            return;
        auto* progress = form->findChild<QProgressDialog*>("MI_LoadProgress");
        dialogShown = dialogShown || (progress && progress->isVisible());
        // The user presses its Cancel.
        if (progress && progress->isVisible() && now - stoppedAt > 1500)
            if (auto* cancel = progress->findChild<QPushButton*>())
                cancel->click();
    });
    watcher.start();
    // The watcher can fire during this call only if the load keeps processing events while it
    // waits.
    const bool loaded = form->LoadMeasureInfo(path);
    const qint64 took = clock.elapsed();
    watcher.stop();
    // The thread is stopped and joined before `reader` is read on this thread.
    looking = false;
    stopper.join();

    // Stops here so the later /proc check never uses id 0.
    ASSERT_NE(reader, 0) << "the reader's child process was never seen while it ran";
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(dialogShown);
    EXPECT_LT(longestStall, 250) << "the window stood still at " << stallAt << " ms";
    EXPECT_LT(took, 5000);
    // The child's /proc entry must be gone, which means it was ended and reaped rather than left
    // stopped.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(reader.load())))
        << "the stopped child is still there";
    EXPECT_EQ(framesCleared, 0);
    EXPECT_EQ(table.cell(measure::ColValue, 1), "5.000");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The form must no longer count itself as loading once the load was cancelled.
    EXPECT_FALSE(form->loading());
}

// The window's side of the hostile tables: each is loaded as the file
// list's "Load" loads it, and refused, while the window keeps answering
// (no stall over 250 ms) and the memory stays within its limit.
TEST_F(MeasInfoFormTest, HostileTablesAreRefusedWhileTheWindowGoesOn) {
    // Each case holds a label, a function that generates the file's bytes, and the file name;
    // lambdas without captures convert to the function pointer.
    struct Case {
        const char* what;
        QByteArray (*make)();
        const char* name;
    };
    const Case cases[] = {
        {"sharedStrings.xml of 250 MiB", hostile::sharedStringsBomb, "sst.xlsx"},
        {"sheet1.xml of 250 MiB", hostile::sheetBomb, "sheet.xlsx"},
        {"a sheet nested 33 M elements deep", hostile::nestingBomb, "nested.xlsx"},
        {"65533 x 32 cells of one long string", hostile::longSharedStringTable, "long.xlsx"},
        {"63 MiB of line feeds", [] { return hostile::textOf('\n'); }, "feeds.txt"},
        {"63 MiB of tabs", [] { return hostile::textOf('\t'); }, "tabs.txt"},
    };
    form->show();
    QApplication::processEvents();
    addLines({"5.000"});
    // Each case's file is written, loaded and removed before the next case, so only one hostile
    // file is on disk at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "/" + QLatin1String(c.name);
        ASSERT_TRUE(hostile::writeFile(path, c.make()));
        // Each refusal must bring exactly one message, so earlier messages are dropped.
        messages.clear();
        QElapsedTimer clock;
        qint64 lastTick = 0, longestStall = 0;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        bool loaded = true;
        // Cost covers only the load; the stall clock starts inside, so stalls are measured from
        // the load's start.
        const testing_support::Cost cost = testing_support::measureCost([&] {
            clock.start();
            watcher.start();
            loaded = form->LoadMeasureInfo(path);
            watcher.stop();
        });
        EXPECT_FALSE(loaded);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(table.cell(measure::ColValue, 1), "5.000");
        EXPECT_LT(longestStall, 250);
        // The memory growth during a refused load must stay under 256 MiB.
        EXPECT_LT(cost.peakGrowthBytes, 256 * testing_support::kMiB);
        EXPECT_LT(cost.milliseconds, 15000);
        // Prints each case's figures to the test output for comparison across runs.
        std::printf("%-40s window: peak +%lld MiB, %lld ms, longest stall %lld ms\n", c.what,
                    cost.peakGrowthBytes / testing_support::kMiB, cost.milliseconds, longestStall);
        QFile::remove(path);
    }
}

// A file of fewer than three lines used to leave a grid without rows.
TEST_F(MeasInfoFormTest, AShortFileLeavesTheHeaderAndOneRow) {
    // A single line "0" is shorter than a table with a header and a row.
    QFile shortFile(folder + "/short.txt");
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write("0\r\n");
    shortFile.close();
    ASSERT_TRUE(form->LoadMeasureInfo(shortFile.fileName()));
    // The table is filled out to a header row "No." and one row, which the grid shows as one row.
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(measure::ColNumber, 0), "No.");
    EXPECT_EQ(form->MI_MeasTable->model()->rowCount(), 1);
}

// Saved as .xlsx; the picture beside it is then replaced by a BMP still named ".jpg".
TEST_F(MeasInfoFormTest, APictureIsDecodedByWhatItHolds) {
    const QString path = savePictureAndTable("Jpg_20240101_00003", 2);
    // The ".jpg" beside it is really a BMP.
    QImage bmp(32, 16, QImage::Format_RGB888);
    bmp.fill(Qt::red);
    ASSERT_TRUE(bmp.save(folder + "/Jpg_20240101_00003.jpg", "BMP"));
    ASSERT_TRUE(form->LoadMeasureInfo(path));
    // The shown size is the BMP's 32x16, not the 64x48 JPEG it replaced.
    EXPECT_EQ(shownPicture.size(), QSize(32, 16));
}

// The picture is cut to its first 40 bytes, so it cannot be decoded.
TEST_F(MeasInfoFormTest, ACorruptPictureIsAMessageAndTheTableStillLoads) {
    const QString path = savePictureAndTable("Jpg_20240101_00004", 1);
    QFile jpg(folder + "/Jpg_20240101_00004.jpg");
    ASSERT_TRUE(jpg.open(QIODevice::ReadWrite));
    QByteArray bytes = jpg.readAll();
    bytes.truncate(40); // a header and nothing else
    jpg.resize(0);
    jpg.write(bytes);
    jpg.close();
    // The table still loads: no picture is shown, one message names the picture, and row 2 still
    // holds "20.000".
    ASSERT_TRUE(form->LoadMeasureInfo(path));
    EXPECT_TRUE(shownPicture.isNull());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The picture saved with the measurement table"));
    EXPECT_EQ(table.cell(measure::ColValue, 2), "20.000");
}

// Opening goes to the desktop by URL: a name with shell characters stays a
// name (a shell command line used to carry it).
TEST_F(MeasInfoFormTest, OpeningGoesToTheDesktopByUrl) {
    // The name holds a space, a semicolon and "$(...)", which must reach the desktop only inside a
    // file URL.
    const QString path = savePictureAndTable("a b;touch pwned$(id)", 0);
    ASSERT_TRUE(form->OpenMeasureInfo(path));
    // Two openings: the table first, then its picture beside it.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(opened[0].toLocalFile(), path);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(folder + "/a b;touch pwned$(id).jpg"));
    // No file "pwned" may appear, so no part of the name ran as a command.
    EXPECT_FALSE(QFileInfo::exists("pwned"));
    EXPECT_TRUE(table.ConsumePendingClear());

    // When the opener fails, opening reports false and the user gets one message.
    openerWorks = false;
    EXPECT_FALSE(form->OpenMeasureInfo(path));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MeasInfoFormTest, TheListShowsOneFormatAndFollowsTheChoice) {
    // One empty file per extension, including an uppercase ".XLS".
    for (const char* name : {"a.txt", "b.xls", "c.xlsx", "d.XLS"})
        QFile(folder + "/" + name).open(QIODevice::WriteOnly);
    // An empty folder falls back to the gallery folder; format 0 lists only the .txt file.
    form->ListMeasureFiles(QString()); // no folder yet: the gallery's
    EXPECT_EQ(form->listedFiles(), QStringList({folder + "/a.txt"}));
    form->formatButtons[1]->click();
    // "d.XLS" is not listed for format 1, so the extension match is case-sensitive.
    EXPECT_EQ(form->listedFiles(), QStringList({folder + "/b.xls"}));
    form->formatButtons[2]->click();
    EXPECT_EQ(form->listedFiles(), QStringList({folder + "/c.xlsx"}));
    // Column 0 shows the bare file name, while column 1 holds the path selectListed matches.
    EXPECT_EQ(form->MI_FileListTable->topLevelItem(0)->text(0), "c.xlsx");
}

TEST_F(MeasInfoFormTest, DeleteMovesTheFileAndItsPictureToTheTrash) {
    const QString path = savePictureAndTable("Jpg_20240101_00005", 0);
    // A BMP with the same stem beside the table, which Delete is expected to remove too.
    QImage(8, 8, QImage::Format_RGB888).save(folder + "/Jpg_20240101_00005.bmp", "BMP");
    form->ListMeasureFiles(folder);
    selectListed(path);
    form->MI_FL_DeleteItemClick();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Jpg_20240101_00005.bmp")); // the BMP first
    // The JPEG with the same stem is not deleted.
    EXPECT_TRUE(QFileInfo::exists(folder + "/Jpg_20240101_00005.jpg"));
    EXPECT_EQ(trashed(), QStringList({"Jpg_20240101_00005.bmp", "Jpg_20240101_00005.txt"}));
    // fileRemoved is emitted for the table and then for the BMP.
    EXPECT_EQ(removed, QStringList({path, folder + "/Jpg_20240101_00005.bmp"}));
    EXPECT_TRUE(form->listedFiles().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// The trash cannot take the file (its folder is blocked by a file of that
// name): the file stays, the user is told, nothing is deleted for good.
TEST_F(MeasInfoFormTest, WhenTheTrashFailsTheFileStaysAndTheUserHears) {
    const QString path = savePictureAndTable("Jpg_20240101_00006", 0);
    QDir().mkpath(home + "/.local/share");
    // A plain file named Trash stands where the trash folder must go, so nothing can be moved into
    // it.
    QFile blocker(home + "/.local/share/Trash");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form->ListMeasureFiles(folder);
    selectListed(path);
    form->MI_FL_DeleteItemClick();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Jpg_20240101_00006.jpg"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The file could not be moved to the trash"));

    messages.clear();
    // Delete All fails the same way: the file stays and there is one message.
    form->MI_FL_DeleteAllItemClick();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MeasInfoFormTest, DeleteAllEmptiesTheList) {
    // Format 1 (.xls); the table is cleared between the two saves so the second starts from row 1.
    savePictureAndTable("Jpg_1", 1);
    table.ClearMeasureTable();
    savePictureAndTable("Jpg_2", 1);
    ASSERT_EQ(form->listedFiles().size(), 2);
    form->MI_FL_DeleteAllItemClick();
    EXPECT_TRUE(form->listedFiles().isEmpty());
    // Both tables and both JPEGs are in the trash.
    EXPECT_EQ(trashed(), QStringList({"Jpg_1.jpg", "Jpg_1.xls", "Jpg_2.jpg", "Jpg_2.xls"}));
}

TEST_F(MeasInfoFormTest, TheListCommandsNeedASelection) {
    savePictureAndTable("Jpg_3", 0);
    // With nothing selected, Load, Open and Delete must all do nothing: no opening, no removal,
    // nothing shown.
    form->MI_FileListTable->clearSelection();
    form->MI_FL_LoadItemClick();
    form->MI_FL_OpenItemClick();
    form->MI_FL_DeleteItemClick();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(form->listedFiles().size(), 1);
    EXPECT_TRUE(shownPath.isEmpty());
}

TEST_F(MeasInfoFormTest, TheTablesDeleteRemovesTheSelectedMeasurement) {
    bool overlap = false;
    // The overlap answer is changed per case to check that it disables Delete.
    form->setOverlapQuery([&overlap] { return overlap; });
    form->applyOptions({false, true, false, 0});
    form->addMeasureRow(lineRow(1, "1.000"));
    form->addMeasureRow(lineRow(2, "2.000"));
    // Two rows share number [02], so table rows 2 and 3 belong to one measurement; rows 1 to 4 are
    // lines and rows 5 and later are statistics.
    form->addMeasureRow(lineRow(2, "3.000"));
    form->addMeasureRow(lineRow(3, "4.000"));
    // Rows: 1, 2, 2, 3, then the statistics.
    struct Case {
        int row;
        bool overlap;
        bool enabled;
    };
    // Delete is enabled only on a line row when there is no overlap; the header at row 0 and the
    // first statistics row at row 5 keep it disabled.
    for (const Case& c : {Case{2, false, true}, Case{2, true, false}, Case{5, false, false},
                          Case{0, false, false}}) {
        overlap = c.overlap;
        table.selectRow(c.row);
        form->updateTableMenu();
        EXPECT_EQ(form->MI_MT_DeleteItem->isEnabled(), c.enabled) << c.row;
    }
    overlap = false;
    // Table row 0 is the header and is not in the view, so view rows are one less than table rows.
    form->MI_MeasTable->selectRow(2); // the view's row 2 is the table's row 3
    EXPECT_EQ(table.selectedRow(), 3);
    form->updateTableMenu(); // as the popup does before it shows
    form->MI_MT_DeleteItem->trigger();
    // Both [02] rows are gone, leaving [01] and [03] and 6 rows; row 3, the first extra row, now
    // holds 1.000 + 4.000 = 5.000.
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.cell(measure::ColValue, 3), "5.000"); // the sum of 1 and 4
}

// Close only hides the window; the measurement rows stay in the table.
TEST_F(MeasInfoFormTest, CloseHidesAndKeepsTheTable) {
    form->show();
    addLines({"1.000"});
    form->MI_Close->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(table.cell(measure::ColValue, 1), "1.000");
}

} // namespace
