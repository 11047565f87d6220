#pragma once

// The gallery under the live video: three tabs (BMP stills, JPG stills,
// AVI videos), each one page of five thumbnails with a counter, page
// arrows and a folder button. It opens stills into the view, deletes one
// file or all of a tab's files to the desktop trash, follows the library
// as files are written or removed, and owns "Open File", the library
// folder items of the "Tool" menu and "Restore Default Path".
//
// Listing and thumbnails run on the gallery loader's worker threads; the
// window only places what arrives. Videos are listed with frame 30 as
// their thumbnail; opening one needs the player, which a later part
// hands in with setVideoOpener (until then video opening is disabled).

#include "app/DefData.h"
#include "app/Part.h"
#include "app/parts/GalleryPartPages.h"

#include "library/GalleryLoader.h"

#include <QObject>
#include <QPointer>
#include <QTabWidget>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QTabWidget;
class QTimer;

namespace app {

class Workbench;

// The dialogs the gallery asks; tests answer them instead.
struct GalleryDialogs {
    // A folder, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& start)>
        chooseFolder;
    // A file to open, or nothing when cancelled. `filter` is the index of
    // the filter shown first (in and out).
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& folder, const QStringList& filters,
                                         int& filter)>
        chooseFile;
};
GalleryDialogs standardGalleryDialogs();

class GalleryPart final : public QObject, public Part {
    Q_OBJECT
public:
    explicit GalleryPart(GalleryDialogs dialogs = standardGalleryDialogs());
    ~GalleryPart() override;

    const char* name() const override { return "gallery"; }
    void attach(Workbench& bench) override;
    void start() override;
    bool shutdown(ShutdownStep step) override;

    // Plays a video file; false when it cannot. Until one is set, opening
    // a video is disabled.
    void setVideoOpener(std::function<bool(const QString& path)> opener);

    // --- what the controls run ---
    void FileList(int tab, const QString& focusPath = {});
    void PageClick(int tab, int step); // -1 previous, +1 next
    void ListPathBtnClick(int tab);
    void ThumbnailDblClick(int tab, int slot);
    // Captures the file and tab for the popup and sets its items.
    void PopupMenu_ListViewPopup(int tab, int slot);
    void OpenFile1Click();
    void DeleteFile1Click();
    void DeleteAllFile1Click();
    void OpenFileClick();
    void DirectorClick(int tab); // "BMP/JPG/AVI Folder" of the "Tool" menu
    void RestoreDefaultPathClick();
    void ListImage_Timer();

    // --- for tests and the benchmark ---
    GalleryTabPage* page(int tab) const { return pages_[size_t(tab)]; }
    QTabWidget* tabs() const { return tabs_; }
    QMenu* popupMenu() const { return popup_; }
    int activeTab() const;
    int shownPage(int tab) const { return tabState_[size_t(tab)].page; }
    int fileCount(int tab) const { return tabState_[size_t(tab)].count; }
    // No listing or thumbnail of any tab is on its way.
    bool settled() const;
    library::GalleryLoader& loader() { return loader_; }

private:
    struct TabState {
        quint64 ticket = 0;
        int page = 0;
        int count = -1; // -1 while counting
        bool thumbnailsDue[GalleryTabPage::kSlots] = {};
        QString listedFolder;
        QString folderStamp; // the folder's time when it was listed
    };

    QString& folderOf(int tab);
    QString defaultFolderOf(int tab) const;
    static QString DefDataRecord::*folderMemberOf(int tab);
    void setFolder(int tab, const QString& folder);
    void listed(int tab, const library::GalleryListing& listing);
    void thumbnailReady(int tab, quint64 ticket, int slot, const QString& path,
                        const library::Thumbnail& thumbnail);
    void libraryChanged(const QString& path);
    void tabChanged(int tab);
    void openStill(const QString& path);
    bool offerToSaveView();
    void viewFileDeleted(const QStringList& removed);
    void reportFailedDeletes(const QStringList& failed);
    void applyTexts();

    GalleryDialogs dialogs_;
    std::function<bool(const QString&)> videoOpener_;
    Workbench* bench_ = nullptr;
    library::GalleryLoader loader_;
    QPointer<QTabWidget> tabs_;
    std::array<GalleryTabPage*, 3> pages_{};
    std::array<TabState, 3> tabState_{};
    QMenu* popup_ = nullptr;
    QAction* openItem_ = nullptr;
    QAction* deleteItem_ = nullptr;
    QAction* deleteAllItem_ = nullptr;
    QTimer* timer_ = nullptr;
    // What the popup was opened on.
    QString contextFile_;
    int contextTab_ = -1;
    bool followingState_ = false; // the tab is being set from the program state
};

} // namespace app
