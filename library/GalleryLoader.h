#pragma once

// Lists a gallery page and makes its thumbnails on worker threads, so the
// window never waits for the disk or a decoder. The page is handed over as
// soon as its five files are known, before the rest of a large folder has
// been checked; the count follows. A newer request for a tab cancels the
// older one, whose results are never delivered. Results arrive as signals
// on the thread that owns the loader.

#include "library/GalleryListing.h"
#include "library/Thumbnail.h"

#include <QCache>
#include <QObject>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace library {

struct GalleryRequest {
    LibraryKind kind = LibraryKind::Jpg;
    QString folder;
    int page = 0;
    // When set and listed, the page that holds this file instead of `page`.
    QString focusPath;
};

struct GalleryListing {
    quint64 ticket = 0;
    LibraryKind kind = LibraryKind::Jpg;
    QString folder;
    int page = 0;
    QStringList paths; // the files of the page, at most five
    int count = -1;    // the files of the folder; -1 while still being checked
    bool focusFound = false;
};

class GalleryLoader final : public QObject {
    Q_OBJECT
public:
    // `threads` 0: one per processor, at least two.
    explicit GalleryLoader(int threads = 0, QObject* parent = nullptr);
    ~GalleryLoader() override;

    // Lists for `channel` (one per tab, 0 to kLibraryKinds - 1); returns the
    // ticket its results carry.
    quint64 request(int channel, const GalleryRequest& request);
    void cancel(int channel);
    // Waits until no work runs (tests and benchmarks).
    void waitForDone();

    static constexpr int kCachedThumbnails = 100;

signals:
    // Once the page is known (`count` may still be -1), and again when
    // every file was checked.
    void listed(int channel, const library::GalleryListing& listing);
    void thumbnailReady(int channel, quint64 ticket, int slot, const QString& path,
                        const library::Thumbnail& thumbnail);

private:
    struct Listing;
    void startListing(std::shared_ptr<Listing> job);
    void continueListing(const std::shared_ptr<Listing>& job);
    void makeThumbnails(int channel, const GalleryListing& listing);
    Thumbnail thumbnailOf(const QString& path, LibraryKind kind,
                          const std::function<bool()>& cancelled);
    bool current(int channel, quint64 ticket) const;
    void deliverListing(int channel, const GalleryListing& listing);

    QThreadPool pool_;
    std::array<std::atomic<quint64>, kLibraryKinds> tickets_{};
    std::atomic<quint64> lastTicket_{0};
    std::mutex cacheMutex_;
    QCache<QString, Thumbnail> cache_{kCachedThumbnails};
};

} // namespace library
