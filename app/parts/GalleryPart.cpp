/*
 * Builds the three gallery tabs in the main window's gallery region and keeps each one showing a
 * page of its library folder. FileList is the single way a tab is relisted: it records the folder
 * and its stamp, marks the count unknown and takes a new loader ticket. Page arrows, tab switches,
 * the folder poll, library changes and deletes all end in FileList. listed and thumbnailReady drop
 * any reply whose ticket is no longer the tab's, then place paths and images on the page. attach
 * must run before start and before any handler, because those dereference bench_ and use the
 * pages, popup and timer it creates.
 */
#include "app/parts/GalleryPart.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"
#include "app/Workbench.h"
#include "app/services/StillService.h"

#include "camera/StillFiles.h"
#include "lang/Retranslate.h"
#include "library/GalleryDeletes.h"
#include "library/GalleryPictures.h"
#include "library/ImageSignature.h"
#include "platform/Desktop.h"
#include "platform/DiagnosticLog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace app {

namespace {

using library::LibraryKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Tab indexes are positions in kTabs and in the tab widget, so the rows of kTabs must stay in this
// order.
constexpr int kBmpTab = 0;
constexpr int kJpgTab = 1;
constexpr int kAviTab = 2;
// Period of the folder poll in ListImage_Timer, which runs a stat of the active folder on every
// tick.
constexpr int kTimerMs = 500;
// Failed files named in the message; the rest go to the diagnostic log.
constexpr int kFailuresShown = 8;

// One row per tab. folderMember points into DefDataRecord so that setFolder and
// RestoreDefaultPathClick can write the setting of any tab without a switch.
struct TabRow {
    const char* prefix;
    const char* caption;                  // until the language pass
    QString DefDataRecord::*folderMember; // where the settings keep its folder
};
constexpr TabRow kTabs[] = {
    {"Bmp", "BMP Image", &DefDataRecord::BmpPath},
    {"Jpg", "JPG Image", &DefDataRecord::JpgPath},
    {"Avi", "AVI Video", &DefDataRecord::AviPath},
};

// An empty path stays empty instead of being resolved. Otherwise the path is made absolute and
// normalised, so that "a/./b" and "a/b" compare equal in libraryChanged and viewFileDeleted.
QString cleanAbsolute(const QString& path) {
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder's identity and time: a listing is out of date once it changes.
QString folderStamp(const QString& folder) {
    // The stamp joins the inode, mtime seconds and mtime nanoseconds, for example "42:100.7". It
    // is empty when the folder is unset or stat fails. Two such failures therefore compare equal,
    // so a folder that stays missing is not relisted on every tick.
    struct stat st {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2.%3")
        .arg(qint64(st.st_ino))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

// Adapter handed to the library delete functions. The failure message is copied only when the
// caller passed a place for it. The return value is the result's ok flag.
bool trashFile(const QString& path, QString* error) {
    const camera::FileResult result = camera::removeStillFile(path, true);
    if (!result && error)
        *error = result.message;
    return result.ok;
}

} // namespace

GalleryDialogs standardGalleryDialogs() {
    GalleryDialogs d;
    // A cancelled dialog returns an empty string, which becomes nullopt here.
    d.chooseFolder = [](QWidget* parent, const QString& title,
                        const QString& start) -> std::optional<QString> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, title, start);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    d.chooseFile = [](QWidget* parent, const QString& title, const QString& folder,
                      const QStringList& filters, int& filter) -> std::optional<QString> {
        // value() gives an empty string for an index outside the list, so no filter is preselected
        // then.
        QString selected = filters.value(filter);
        const QString chosen = QFileDialog::getOpenFileName(
            parent, title, folder, filters.join(QStringLiteral(";;")), &selected);
        if (chosen.isEmpty())
            return std::nullopt;
        // If the dialog reports a filter that is not in the list, indexOf gives -1, and that is
        // raised to 0.
        filter = std::max(0, int(filters.indexOf(selected)));
        return chosen;
    };
    return d;
}

// Only the loader's signals are connected here. The widgets are built in attach, once the
// workbench is known.
GalleryPart::GalleryPart(GalleryDialogs dialogs) : dialogs_(std::move(dialogs)) {
    connect(&loader_, &library::GalleryLoader::listed, this, &GalleryPart::listed);
    connect(&loader_, &library::GalleryLoader::thumbnailReady, this, &GalleryPart::thumbnailReady);
}

// All three tabs are cancelled before the wait, so no worker delivers a listing or thumbnail to a
// destroyed part.
GalleryPart::~GalleryPart() {
    for (int tab = 0; tab < 3; ++tab)
        loader_.cancel(tab);
    loader_.waitForDone();
}

void GalleryPart::setVideoOpener(std::function<bool(const QString&)> opener) {
    videoOpener_ = std::move(opener);
}

// Throws logic_error when the gallery region is not a QTabWidget. Each page's lambdas capture
// their tab by value, so one set of handlers serves all three tabs.
void GalleryPart::attach(Workbench& bench) {
    bench_ = &bench;
    ProgramState& state = bench.state();
    tabs_ = qobject_cast<QTabWidget*>(bench.region(Region::Gallery));
    if (!tabs_)
        throw std::logic_error("the main window has no gallery region");

    for (int tab = 0; tab < 3; ++tab) {
        auto* page = new GalleryTabPage(QLatin1String(kTabs[tab].prefix), tab + 1);
        page->setWindowTitle(QLatin1String(kTabs[tab].caption));
        tabs_->addTab(page, page->windowTitle());
        pages_[size_t(tab)] = page;
        connect(page, &GalleryTabPage::previousPage, this, [this, tab] { PageClick(tab, -1); });
        connect(page, &GalleryTabPage::nextPage, this, [this, tab] { PageClick(tab, +1); });
        connect(page, &GalleryTabPage::folderButtonClicked, this,
                [this, tab] { ListPathBtnClick(tab); });
        connect(page, &GalleryTabPage::thumbnailActivated, this,
                [this, tab](int slot) { ThumbnailDblClick(tab, slot); });
        connect(page, &GalleryTabPage::thumbnailMenuRequested, this,
                [this, tab](int slot, QPoint at) {
                    // Filling the shared popup must come before exec, so that its items and
                    // contextFile_ match the slot that was clicked.
                    PopupMenu_ListViewPopup(tab, slot);
                    popup_->exec(at);
                });
    }

    // One popup serves every tab and slot. Its three actions are connected once, and the tab and
    // file they act on come from contextTab_ and contextFile_.
    popup_ = new QMenu(tabs_);
    popup_->setObjectName(QStringLiteral("PopupMenu_ListView"));
    openItem_ = popup_->addAction(QStringLiteral("Open File"));
    openItem_->setObjectName(QStringLiteral("OpenFile1"));
    deleteItem_ = popup_->addAction(QStringLiteral("Delete File"));
    deleteItem_->setObjectName(QStringLiteral("DeleteFile1"));
    deleteAllItem_ = popup_->addAction(QStringLiteral("Delete All Files"));
    deleteAllItem_->setObjectName(QStringLiteral("DeleteAllFile1"));
    connect(openItem_, &QAction::triggered, this, &GalleryPart::OpenFile1Click);
    connect(deleteItem_, &QAction::triggered, this, &GalleryPart::DeleteFile1Click);
    connect(deleteAllItem_, &QAction::triggered, this, &GalleryPart::DeleteAllFile1Click);

    connect(bench.command("OpenFile"), &QAction::triggered, this, &GalleryPart::OpenFileClick);
    connect(bench.command("BmpDir"), &QAction::triggered, this, [this] { DirectorClick(kBmpTab); });
    connect(bench.command("JpgDir"), &QAction::triggered, this, [this] { DirectorClick(kJpgTab); });
    connect(bench.command("AviDir"), &QAction::triggered, this, [this] { DirectorClick(kAviTab); });
    connect(bench.command("RestoreDefaultPath"), &QAction::triggered, this,
            &GalleryPart::RestoreDefaultPathClick);

    // The saved tab is restored before currentChanged is connected. Neither this call nor the
    // earlier addTab calls run tabChanged, so nothing is listed or written back to the state yet.
    tabs_->setCurrentIndex(std::clamp(state.galleryTab(), 0, 2));
    connect(tabs_, &QTabWidget::currentChanged, this, &GalleryPart::tabChanged);
    // Another part may bring a tab to the front (a save on the video tab
    // goes to the JPG tab).
    connect(&state, &ProgramState::galleryTabChanged, this, [this](int tab) {
        if (tab < 0 || tab > 2 || tab == tabs_->currentIndex())
            return;
        // The flag stops tabChanged from writing the tab back to the state it has just come from.
        followingState_ = true;
        tabs_->setCurrentIndex(tab);
        followingState_ = false;
    });
    connect(&bench, &Workbench::libraryChanged, this, &GalleryPart::libraryChanged);
    connect(&bench, &Workbench::languageApplied, this, [this] { applyTexts(); });

    // The timer is created here but only started in start().
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &GalleryPart::ListImage_Timer);

    applyTexts();
    bench.provide(Feature::Gallery);
}

// Only the tab in front is listed at start. The others are listed when they come to the front
// through tabChanged.
void GalleryPart::start() {
    FileList(activeTab());
    timer_->start();
}

// Timers stop at one step and workers at another. The part never refuses a step.
bool GalleryPart::shutdown(ShutdownStep step) {
    if (step == ShutdownStep::StopTimers && timer_)
        timer_->stop();
    if (step == ShutdownStep::StopWorkers) {
        for (int tab = 0; tab < 3; ++tab)
            loader_.cancel(tab);
        loader_.waitForDone();
    }
    return true;
}

void GalleryPart::applyTexts() {
    if (!tabs_)
        return;
    // After the language pass, each tab text is copied from its page's window title, where attach
    // also took it from.
    lang::Retranslate(*tabs_, galleryTexts());
    for (int tab = 0; tab < 3; ++tab)
        tabs_->setTabText(tab, pages_[size_t(tab)]->windowTitle());
}

int GalleryPart::activeTab() const {
    // Before attach there is no state to read, so the JPG tab is reported.
    return bench_ ? std::clamp(bench_->state().galleryTab(), 0, 2) : kJpgTab;
}

// A tab that was never requested (ticket 0) cannot hold anything back. A count of -1 means its
// listing is still due, and any set due flag means a thumbnail is still on its way.
bool GalleryPart::settled() const {
    for (int tab = 0; tab < 3; ++tab) {
        const TabState& s = tabState_[size_t(tab)];
        if (s.ticket == 0)
            continue;
        if (s.count < 0)
            return false;
        for (int slot = 0; slot < GalleryTabPage::kSlots; ++slot)
            if (s.thumbnailsDue[slot])
                return false;
    }
    return true;
}

QString& GalleryPart::folderOf(int tab) {
    ProcessState& s = bench_->state().settings();
    // A reference into the live settings. Any tab that is not BMP or AVI maps to the JPG folder.
    return tab == kBmpTab ? s.CurBmpPath : tab == kAviTab ? s.CurAviPath : s.CurJpgPath;
}

QString GalleryPart::defaultFolderOf(int tab) const {
    const ProcessState& s = bench_->state().settings();
    return tab == kBmpTab ? s.DefaultBmpPath : tab == kAviTab ? s.DefaultAviPath : s.DefaultJpgPath;
}

QString DefDataRecord::*GalleryPart::folderMemberOf(int tab) {
    return kTabs[std::clamp(tab, 0, 2)].folderMember;
}

// A library folder the user chose: in force at once and in the settings
// file at once, so a crash does not forget it.
void GalleryPart::setFolder(int tab, const QString& folder) {
    // Three writes: the folder in force now, the record in memory, and just this one member in the
    // settings file.
    folderOf(tab) = folder;
    bench_->state().settings().DefData.*folderMemberOf(tab) = folder;
    writeDefDataMembers(bench_->state().settings(), {folderMemberOf(tab)});
}

void GalleryPart::FileList(int tab, const QString& focusPath) {
    tab = std::clamp(tab, 0, 2);
    TabState& s = tabState_[size_t(tab)];
    const QString folder = folderOf(tab);
    library::GalleryRequest request;
    request.kind = library::libraryKindOf(tab);
    request.folder = folder;
    request.page = s.page;
    request.focusPath = focusPath;
    // A count of -1 marks the tab as counting until its listing arrives, which both settled and
    // the page buttons rely on.
    s.count = -1;
    s.listedFolder = folder;
    // The stamp is taken when the request is made, so the poll compares against the folder as it
    // was when this listing began.
    s.folderStamp = folderStamp(folder);
    // The new ticket supersedes every earlier request for the tab. Replies still carrying an older
    // ticket are dropped in listed and thumbnailReady.
    s.ticket = loader_.request(tab, request);
}

void GalleryPart::listed(int tab, const library::GalleryListing& listing) {
    TabState& s = tabState_[size_t(tab)];
    // A listing for a superseded request is ignored, so only the newest request shows.
    if (listing.ticket != s.ticket)
        return;
    GalleryTabPage* page = pages_[size_t(tab)];
    // The loader may move the page, for example to the page that holds a focus path, so its page
    // replaces ours.
    s.page = listing.page;
    s.count = listing.count;
    for (int slot = 0; slot < GalleryTabPage::kSlots; ++slot) {
        const QString path = listing.paths.value(slot);
        const bool fresh = page->slotPath(slot) != path;
        page->showSlot(slot, path);
        // A thumbnail becomes due only when the slot's path changed and is not empty. An unchanged
        // slot keeps its image and its flag.
        if (fresh)
            s.thumbnailsDue[slot] = !path.isEmpty();
    }
    page->setCounter(library::GalleryPaging::counterText(s.page, s.count));
    // "Previous" needs a page before this one. "Next" stays enabled while the count is unknown or
    // the page is before the last.
    page->setPageButtons(s.page > 0,
                         s.count < 0 || s.page < library::GalleryPaging::lastPage(s.count));
}

void GalleryPart::thumbnailReady(int tab, quint64 ticket, int slot, const QString& path,
                                 const library::Thumbnail& thumbnail) {
    TabState& s = tabState_[size_t(tab)];
    if (ticket != s.ticket || slot < 0 || slot >= GalleryTabPage::kSlots)
        return;
    GalleryTabPage* page = pages_[size_t(tab)];
    // A later listing may have moved another file into this slot, so the image is placed only if
    // the slot still shows its path.
    if (page->slotPath(slot) != path)
        return;
    page->setThumbnail(slot, path, thumbnail.image);
    s.thumbnailsDue[slot] = false;
}

void GalleryPart::PageClick(int tab, int step) {
    TabState& s = tabState_[size_t(std::clamp(tab, 0, 2))];
    // "Next" is allowed while the count is still unknown, so the page may run past the end. The
    // listing then brings back the page to show.
    if (step < 0 && s.page > 0)
        --s.page;
    else if (step > 0 && (s.count < 0 || s.page < library::GalleryPaging::lastPage(s.count)))
        ++s.page;
    else
        return;
    FileList(tab);
}

void GalleryPart::tabChanged(int tab) {
    if (tab < 0 || tab > 2)
        return;
    // When the change comes from the program state, it is not written back. The tab is listed in
    // either case.
    if (!followingState_)
        bench_->state().setGalleryTab(tab);
    FileList(tab);
}

void GalleryPart::ListImage_Timer() {
    if (!bench_ || bench_->state().appClosing())
        return;
    // Files written or removed by anything else (another program, the
    // command line) show up within a tick.
    const int tab = activeTab();
    const TabState& s = tabState_[size_t(tab)];
    const QString folder = folderOf(tab);
    // The active tab is relisted when its folder setting changed since the listing or the folder's
    // stamp differs. Other tabs are relisted when they come to the front.
    if (folder != s.listedFolder || folderStamp(folder) != s.folderStamp)
        FileList(tab);
}

void GalleryPart::libraryChanged(const QString& path) {
    // Paths whose name matches no library kind are ignored. The kind's value is used as the tab
    // index.
    const std::optional<LibraryKind> kind = library::libraryKindOfName(QFileInfo(path).fileName());
    if (!kind)
        return;
    const int tab = int(*kind);
    const QString folder = cleanAbsolute(QFileInfo(path).absolutePath());
    if (library::isRegularFile(path)) {
        // A new file: its tab comes to the front (the tabs follow the
        // program state and list it) at the page that holds it.
        bench_->state().setGalleryTab(tab);
        FileList(tab, path);
        return;
    }
    // For anything that is not a regular file, such as a removed file, every tab whose folder is
    // that file's folder is relisted, since several tabs may share one folder.
    for (int t = 0; t < 3; ++t)
        if (cleanAbsolute(folderOf(t)) == folder)
            FileList(t);
}

void GalleryPart::ListPathBtnClick(int tab) {
    tab = std::clamp(tab, 0, 2);
    QString start = folderOf(tab);
    // The dialog starts in the default folder when the current setting is not a directory. A
    // choice that is not a directory changes nothing.
    if (!QFileInfo(start).isDir())
        start = defaultFolderOf(tab);
    const std::optional<QString> chosen = dialogs_.chooseFolder(
        &bench_->window(), lang::textOr(QStringLiteral("PathOptionInfo_Dlg"), "Choose a folder"),
        start);
    if (!chosen || !QFileInfo(*chosen).isDir())
        return;
    setFolder(tab, cleanAbsolute(*chosen));
    // A new folder is shown from its first page.
    tabState_[size_t(tab)].page = 0;
    FileList(tab);
}

void GalleryPart::RestoreDefaultPathClick() {
    std::vector<DefDataMember> members;
    for (int tab = 0; tab < 3; ++tab) {
        const QString folder = defaultFolderOf(tab);
        // Each default folder is created first, so that the listing and a later "open folder" find
        // it.
        QDir().mkpath(folder);
        folderOf(tab) = folder;
        bench_->state().settings().DefData.*folderMemberOf(tab) = folder;
        members.push_back(folderMemberOf(tab));
        tabState_[size_t(tab)].page = 0;
    }
    // One settings write covers all three folders. The active tab is listed before the others so
    // its request goes out first.
    writeDefDataMembers(bench_->state().settings(), members);
    const int active = activeTab();
    FileList(active);
    for (int tab = 0; tab < 3; ++tab)
        if (tab != active)
            FileList(tab);
}

void GalleryPart::DirectorClick(int tab) {
    tab = std::clamp(tab, 0, 2);
    // Only a folder that exists goes to the desktop; a setting that names
    // something else is never handed over to be "opened".
    QString folder = folderOf(tab);
    if (!QFileInfo(folder).isDir()) {
        folder = defaultFolderOf(tab);
        QDir().mkpath(folder);
    }
    // The error is shown when even the default folder cannot be made, or the desktop refuses to
    // open it.
    if (!QFileInfo(folder).isDir() || !platform::openLocalPath(folder))
        bench_->showMessage("CannotOpenFolder_MsgBox", "ErrorTitle_MsgBox", MsgButtons::Ok,
                            MsgIcon::Error, folder);
}

void GalleryPart::ThumbnailDblClick(int tab, int slot) {
    // An empty slot does nothing. On the video tab without an opener nothing happens either; the
    // error shows only when the opener returns false.
    const QString path = pages_[size_t(std::clamp(tab, 0, 2))]->slotPath(slot);
    if (path.isEmpty())
        return;
    if (tab == kAviTab) {
        if (videoOpener_ && !videoOpener_(path))
            bench_->showMessage("CannotPlayVideo_MsgBox", "ErrorTitle_MsgBox", MsgButtons::Ok,
                                MsgIcon::Error, path);
        return;
    }
    openStill(path);
}

void GalleryPart::PopupMenu_ListViewPopup(int tab, int slot) {
    contextTab_ = std::clamp(tab, 0, 2);
    contextFile_ = pages_[size_t(contextTab_)]->slotPath(slot);
    // "Open" is enabled on the video tab only once a video opener is set. "Delete All Files" is
    // never disabled here.
    openItem_->setEnabled(!contextFile_.isEmpty() && (contextTab_ != kAviTab || videoOpener_));
    deleteItem_->setEnabled(!contextFile_.isEmpty());
}

void GalleryPart::OpenFile1Click() {
    if (contextFile_.isEmpty())
        return;
    if (contextTab_ == kAviTab) {
        if (videoOpener_ && !videoOpener_(contextFile_))
            bench_->showMessage("CannotPlayVideo_MsgBox", "ErrorTitle_MsgBox", MsgButtons::Ok,
                                MsgIcon::Error, contextFile_);
        return;
    }
    openStill(contextFile_);
}

bool GalleryPart::offerToSaveView() {
    // A save that failed keeps the still where it is (the saver said why).
    StillService* stills = bench_->service<StillService>();
    // Without a still service there is nothing to save, and the open goes ahead.
    return !stills || stills->offerToSaveView() != SaveOffer::SaveFailed;
}

void GalleryPart::openStill(const QString& path) {
    QString why;
    // The file is read before the user is asked to save the current view. A picture that cannot be
    // read is logged and reported with its reason, and the view stays as it was.
    const QImage picture = library::loadStillPicture(path, &why);
    if (picture.isNull()) {
        platform::DiagnosticLog::append(QStringLiteral("Cannot open %1: %2").arg(path, why));
        bench_->showMessage("CannotOpenImage_MsgBox", "ErrorTitle_MsgBox", MsgButtons::Ok,
                            MsgIcon::Error, path + QStringLiteral("\n") + why);
        return;
    }
    if (!offerToSaveView())
        return;
    // The path is stored cleaned, which viewFileDeleted relies on when it compares paths.
    bench_->state().setLoadedView(picture, cleanAbsolute(path));
}

void GalleryPart::OpenFileClick() {
    // Stills only until a player exists; on the video tab the dialog
    // offers JPEG stills.
    const int tab = activeTab();
    const QStringList filters{
        lang::textOr(QStringLiteral("BmpFilter_Dlg"), QStringLiteral("Bitmaps")) +
            QStringLiteral(" (*.bmp)"),
        lang::textOr(QStringLiteral("JpgFilter_Dlg"), QStringLiteral("JPEG Image File")) +
            QStringLiteral(" (*.jpg *.jpeg)"),
    };
    // The BMP tab preselects the BMP filter and the other tabs the JPEG filter. The dialog starts
    // in the matching default folder, and the filter the user picks is not kept.
    int filter = tab == kBmpTab ? 0 : 1;
    const std::optional<QString> chosen =
        dialogs_.chooseFile(&bench_->window(), lang::textOr(QStringLiteral("OpenFile->Caption")),
                            defaultFolderOf(tab == kBmpTab ? kBmpTab : kJpgTab), filters, filter);
    if (chosen)
        openStill(*chosen);
}

void GalleryPart::viewFileDeleted(const QStringList& removed) {
    ProgramState& state = bench_->state();
    if (state.viewEmpty() || state.viewFile().isEmpty())
        return;
    // Compared as clean absolute paths. The loop stops at the first match.
    const QString shown = cleanAbsolute(state.viewFile());
    for (const QString& path : removed) {
        if (cleanAbsolute(path) != shown)
            continue;
        // An unsaved edit of the file is the user's work and stays.
        if (!state.viewUnsaved())
            state.clearView();
        return;
    }
}

void GalleryPart::reportFailedDeletes(const QStringList& failed) {
    if (failed.isEmpty())
        return;
    for (const QString& line : failed)
        platform::DiagnosticLog::append(QStringLiteral("Not deleted: ") + line);
    // For example, 11 failures show the first 8 paths and then "(+3)". All 11 are in the log.
    QStringList shown = failed.mid(0, kFailuresShown);
    if (failed.size() > kFailuresShown)
        shown << QStringLiteral("(+%1)").arg(failed.size() - kFailuresShown);
    bench_->showMessage("CannotDeleteFile_MsgBox", "ErrorTitle_MsgBox", MsgButtons::Ok,
                        MsgIcon::Error, shown.join(QStringLiteral("\n")));
}

void GalleryPart::DeleteFile1Click() {
    if (contextFile_.isEmpty())
        return;
    // The file and tab are copied before the dialog. contextFile_ is cleared only once the user
    // confirms.
    const QString file = contextFile_;
    const int tab = contextTab_;
    if (bench_->showMessage("WhetherDeleteImage_MsgBox", "AttentionTitle_MsgBox",
                            MsgButtons::OkCancel, MsgIcon::Info, file) != MsgResult::Ok)
        return; // nothing changes
    contextFile_.clear();
    const library::DeleteReport report =
        library::deleteLibraryFile(file, tab != kAviTab, &trashFile);
    viewFileDeleted(report.removed);
    reportFailedDeletes(report.failed);
    // The removed file's path goes out as a library change, and libraryChanged relists every tab
    // showing its folder.
    if (!report.removed.isEmpty())
        emit bench_->libraryChanged(file); // lists the tab again
}

void GalleryPart::DeleteAllFile1Click() {
    // The folder of the tab in front, whatever was browsed before.
    const int tab = activeTab();
    const QString folder = folderOf(tab);
    if (bench_->showMessage("WhetherDeleteAllImage_MsgBox", "AttentionTitle_MsgBox",
                            MsgButtons::OkCancel, MsgIcon::Info, folder) != MsgResult::Ok)
        return;
    contextFile_.clear();
    // The list of files is taken after the confirmation, so it reflects the folder at that moment.
    const QStringList files = library::FindFiles(folder, library::libraryKindOf(tab));
    QProgressDialog progress(
        lang::textOr(QStringLiteral("DeletingFiles_Dlg"), QStringLiteral("Moving to the trash")),
        lang::textOr(QStringLiteral("CancelBtn_Dlg"), QStringLiteral("Cancel")), 0,
        int(files.size()), &bench_->window());
    progress.setWindowModality(Qt::WindowModal);
    // A run that finishes within 400 ms shows no progress dialog.
    progress.setMinimumDuration(400);
    const library::DeleteReport report =
        library::deleteLibraryFiles(files, tab != kAviTab, &trashFile, [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    viewFileDeleted(report.removed);
    reportFailedDeletes(report.failed);
    if (!report.removed.isEmpty())
        emit bench_->libraryChanged(folder);
    // The tab is relisted even when nothing was removed, so that any failures show up as files
    // still listed.
    FileList(tab);
}

} // namespace app
