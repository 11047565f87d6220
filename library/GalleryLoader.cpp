/*
 * Runs each gallery request as a chain of thread-pool jobs. A listing job reads and sorts the
 * folder's candidate names and checks them one by one. As soon as the wanted page is filled, it
 * hands that page over and requeues the rest of the folder behind the page's thumbnail jobs. Every
 * job and every queued delivery compares its ticket with the channel's entry in tickets_, so a
 * newer request or a cancel for that channel quietly drops the older work. Thumbnails go through
 * one cache shared by all workers and guarded by cacheMutex_.
 */
#include "library/GalleryLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace library {

namespace {

// Thumbnails go before the checking of the rest of a folder, so the page on
// show is complete first.
constexpr int kThumbnailPriority = 2;
constexpr int kListingPriority = 1;
constexpr int kRestPriority = 0;

// The gallery's workers give way to the window: on a busy machine the
// thumbnails may come later, but clicks and painting do not wait for them.
void yieldToTheWindow() {
    // Runs once per pool thread, because thread_local done stays set. The nice value therefore
    // rises by 5 only once and is capped at 19: 0 becomes 5, and 17 becomes 19. On Linux a thread
    // id given as PRIO_PROCESS changes only that thread.
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    const auto thread = id_t(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, std::min(19, ::getpriority(PRIO_PROCESS, thread) + 5));
}

// The same path with the same contents: its size, time and file.
QString cacheKey(const QString& path, LibraryKind kind) {
    struct stat st {};
    // A file that cannot be stat'ed gives an empty key, which thumbnailOf takes as "do not cache".
    // A replaced or rewritten file changes its inode, size or nanosecond time, so its old
    // thumbnail is not found under the new key.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1|%2|%3|%4|%5.%6")
        .arg(int(kind))
        .arg(path)
        .arg(qint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

} // namespace

// One listing on its way: the names still to check and what was found.
struct GalleryLoader::Listing {
    int channel = 0;
    quint64 ticket = 0;
    GalleryRequest request;
    QString focusName; // the focus file's name when it lies in the folder
    QStringList names;
    qsizetype next = 0; // first name not yet checked
    QStringList found;  // full paths of the files that passed
    int focusIndex = -1;
    bool shown = false; // the page was handed over
    GalleryListing page;

    int wantedPage() const {
        return focusIndex >= 0 ? GalleryPaging::pageOf(focusIndex) : request.page;
    }
    // Whether the page can be shown before the rest is checked.
    bool pageKnown() const {
        // A focus file not yet found holds the page back, because it decides which page is wanted.
        // With the focus found at index 7, wantedPage is 1, and the page is known once 10 files
        // have passed.
        if (!focusName.isEmpty() && focusIndex < 0)
            return false;
        return found.size() >= qsizetype(wantedPage() + 1) * kFilesPerPage;
    }
    GalleryListing listing(int count) const {
        GalleryListing l;
        l.ticket = ticket;
        l.kind = request.kind;
        l.folder = request.folder;
        l.count = count;
        l.focusFound = focusIndex >= 0;
        // With count -1 clampPage is skipped, since the number of pages is still open. mid gives
        // fewer than five paths, or none, past the end of found: page 2 of 12 files gives
        // found[10] and found[11].
        l.page = std::max(0, wantedPage());
        if (count >= 0)
            l.page = GalleryPaging::clampPage(l.page, count);
        l.paths = found.mid(qsizetype(l.page) * kFilesPerPage, kFilesPerPage);
        return l;
    }
};

GalleryLoader::GalleryLoader(int threads, QObject* parent) : QObject(parent) {
    qRegisterMetaType<library::GalleryListing>("library::GalleryListing");
    qRegisterMetaType<library::Thumbnail>("library::Thumbnail");
    for (auto& t : tickets_)
        t = 0;
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(2, QThread::idealThreadCount()));
}

GalleryLoader::~GalleryLoader() {
    // Zeroed tickets make running jobs stop at their next current() check. clear drops the queued
    // jobs, and waitForDone blocks until the running ones return, before the cache and mutex they
    // use are destroyed.
    for (auto& t : tickets_)
        t = 0;
    pool_.clear();
    pool_.waitForDone();
}

bool GalleryLoader::current(int channel, quint64 ticket) const {
    // Ticket 0 is never current, so cancel's zero makes every outstanding job of the channel
    // stale. channel must already lie in 0 to kLibraryKinds - 1.
    return ticket != 0 && tickets_[size_t(channel)].load() == ticket;
}

quint64 GalleryLoader::request(int channel, const GalleryRequest& request) {
    channel = std::clamp(channel, 0, kLibraryKinds - 1);
    // Pre-incrementing the atomic counter gives each request a distinct ticket from 1 up, across
    // all channels. Storing it makes the channel's older job stale.
    const quint64 ticket = ++lastTicket_;
    tickets_[size_t(channel)] = ticket;
    auto job = std::make_shared<Listing>();
    job->channel = channel;
    job->ticket = ticket;
    job->request = request;
    if (!request.focusPath.isEmpty()) {
        const QFileInfo focus(request.focusPath);
        if (QDir::cleanPath(focus.absolutePath()) ==
            QDir::cleanPath(QFileInfo(request.folder).absoluteFilePath()))
            job->focusName = focus.fileName();
    }
    pool_.start([this, job] { startListing(job); }, kListingPriority);
    return ticket;
}

void GalleryLoader::cancel(int channel) {
    if (channel >= 0 && channel < kLibraryKinds)
        tickets_[size_t(channel)] = 0;
}

void GalleryLoader::waitForDone() {
    pool_.waitForDone();
}

void GalleryLoader::startListing(std::shared_ptr<Listing> job) {
    yieldToTheWindow();
    if (!current(job->channel, job->ticket))
        return;
    job->names = candidateNames(job->request.folder, job->request.kind);
    sortLibraryNames(job->names);
    continueListing(job);
}

void GalleryLoader::continueListing(const std::shared_ptr<Listing>& job) {
    yieldToTheWindow();
    Listing& l = *job;
    while (l.next < l.names.size()) {
        if (!current(l.channel, l.ticket))
            return;
        const QString& name = l.names[l.next++];
        const QString path = libraryPath(l.request.folder, name);
        if (!IsImageFile(path, l.request.kind))
            continue;
        if (name == l.focusName)
            l.focusIndex = int(l.found.size());
        l.found << path;
        // The early hand-over needs names left to check. When the page fills on the last name,
        // only the final delivery below is sent, so nothing goes out twice.
        if (!l.shown && l.pageKnown() && l.next < l.names.size()) {
            // The page first; the rest of the folder after its thumbnails.
            l.shown = true;
            l.page = l.listing(-1);
            deliverListing(l.channel, l.page);
            makeThumbnails(l.channel, l.page);
            // Queued at kRestPriority after the page's thumbnail jobs at kThumbnailPriority, so
            // the pool runs those first.
            pool_.start([this, job] { continueListing(job); }, kRestPriority);
            return;
        }
    }
    if (!current(l.channel, l.ticket))
        return;
    const GalleryListing final = l.listing(int(l.found.size()));
    deliverListing(l.channel, final);
    // Skips remaking thumbnails when the final page has the same number and paths as the one
    // already shown.
    if (!l.shown || final.page != l.page.page || final.paths != l.page.paths)
        makeThumbnails(l.channel, final);
}

void GalleryLoader::deliverListing(int channel, const GalleryListing& listing) {
    QMetaObject::invokeMethod(
        this,
        [this, channel, listing] {
            if (current(channel, listing.ticket))
                emit listed(channel, listing);
        },
        Qt::QueuedConnection);
}

void GalleryLoader::makeThumbnails(int channel, const GalleryListing& listing) {
    for (int slot = 0; slot < listing.paths.size(); ++slot) {
        const QString path = listing.paths[slot];
        const quint64 ticket = listing.ticket;
        const LibraryKind kind = listing.kind;
        pool_.start(
            [this, channel, ticket, slot, path, kind] {
                yieldToTheWindow();
                // The same staleness test goes into thumbnailOf so decoding can stop midway. It is
                // also checked before and after, so a stale job neither starts nor emits.
                auto cancelled = [this, channel, ticket] { return !current(channel, ticket); };
                if (cancelled())
                    return;
                const Thumbnail thumbnail = thumbnailOf(path, kind, cancelled);
                if (cancelled())
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this, channel, ticket, slot, path, thumbnail] {
                        if (current(channel, ticket))
                            emit thumbnailReady(channel, ticket, slot, path, thumbnail);
                    },
                    Qt::QueuedConnection);
            },
            kThumbnailPriority);
    }
}

Thumbnail GalleryLoader::thumbnailOf(const QString& path, LibraryKind kind,
                                     const std::function<bool()>& cancelled) {
    // Lookup and insert hold cacheMutex_, but making the thumbnail does not, so workers decode in
    // parallel. Two workers missing on one key both decode, and the later insert replaces the
    // earlier.
    const QString key = cacheKey(path, kind);
    if (!key.isEmpty()) {
        const std::lock_guard lock(cacheMutex_);
        if (const Thumbnail* cached = cache_.object(key))
            return *cached;
    }
    Thumbnail made = makeThumbnail(path, kind, cancelled);
    // A cancelled video read gives a placeholder that must not stick.
    if (!key.isEmpty() && !cancelled()) {
        const std::lock_guard lock(cacheMutex_);
        // The cache takes ownership of the new object. At the default cost of 1 it holds
        // kCachedThumbnails entries and drops the least recently used.
        cache_.insert(key, new Thumbnail(made));
    }
    return made;
}

} // namespace library
