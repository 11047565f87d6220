/*
 * Lists the pictures of one library kind in a folder. FindFiles collects entries by extension
 * through candidateNames and sorts them with sortLibraryNames. It joins each name to the folder
 * and keeps those that pass IsImageFile. That check tests the file's leading signature for stills,
 * and for AVI only whether it is a regular file. GalleryPaging turns a page and an item count into
 * the counter shown.
 */
#include "library/GalleryListing.h"

#include "library/ImageSignature.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace library {

namespace {

constexpr const char* kBmpExtensions[] = {"bmp"};
constexpr const char* kJpgExtensions[] = {"jpg", "jpeg"};
constexpr const char* kAviExtensions[] = {"avi"};

// libraryKindRow indexes rows by the enum's value, so their order must follow the LibraryKind
// values.
const std::array<LibraryKindRow, kLibraryKinds> kKinds{{
    {LibraryKind::Bmp, kBmpExtensions, true},
    {LibraryKind::Jpg, kJpgExtensions, true},
    {LibraryKind::Avi, kAviExtensions, false},
}};

// The name must be longer than the extension and have a dot just before it; the comparison ignores
// case. "a.JPEG" (length 6) matches "jpeg" because name[1] is '.', while a bare "jpg" does not
// match.
bool hasExtension(const char* name, size_t length, const LibraryKindRow& row) {
    for (const char* extension : row.extensions) {
        const size_t n = std::strlen(extension);
        if (length > n && name[length - n - 1] == '.' &&
            ::strncasecmp(name + length - n, extension, n) == 0)
            return true;
    }
    return false;
}

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Closes a directory stream when it goes.
struct DirCloser {
    void operator()(DIR* d) const {
        if (d)
            ::closedir(d);
    }
};

} // namespace

const LibraryKindRow& libraryKindRow(LibraryKind kind) {
    return kKinds[size_t(kind)];
}

LibraryKind libraryKindOf(int tab) {
    // Any tab outside the table, such as -1 or 3, reads as Jpg.
    return tab >= 0 && tab < kLibraryKinds ? LibraryKind(tab) : LibraryKind::Jpg;
}

std::optional<LibraryKind> libraryKindOfName(const QString& fileName) {
    const QByteArray name = QFile::encodeName(fileName);
    for (const LibraryKindRow& row : kKinds)
        if (hasExtension(name.constData(), size_t(name.size()), row))
            return row.kind;
    return std::nullopt;
}

int GalleryPaging::clampPage(int page, int count) {
    return std::clamp(page, 0, lastPage(count));
}

QString GalleryPaging::counterText(int page, int count) {
    // A negative page shows as "001" and page 4 as "005"; a negative count, meaning unknown, gives
    // e.g. "005/---".
    const QString shown = QString::asprintf("%03d", std::max(page, 0) + 1);
    if (count < 0)
        return shown + QStringLiteral("/---");
    return shown + QString::asprintf("/%03d", lastPage(count) + 1);
}

QStringList candidateNames(const QString& folder, LibraryKind kind) {
    QStringList names;
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    // fdopendir takes over fd only when it succeeds, so the failure path closes fd itself; after
    // that, closedir through DirCloser closes it with the stream.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return names;
    }
    const LibraryKindRow& row = libraryKindRow(kind);
    while (const dirent* entry = ::readdir(dir.get())) {
        const size_t length = std::strlen(entry->d_name);
        if (!hasExtension(entry->d_name, length, row))
            continue;
        if (entry->d_type != DT_REG) {
            // A link counts as what it points to; some file systems do
            // not tell the type in the listing at all.
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        const QByteArray raw(entry->d_name, qsizetype(length));
        const QString name = QFile::decodeName(raw);
        // A name that does not survive the way to text and back could not
        // be opened again by it.
        if (QFile::encodeName(name) != raw)
            continue;
        names << name;
    }
    return names;
}

void sortLibraryNames(QStringList& names) {
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(names[i].toCaseFolded(), i);
    // Case-folded names order first; names equal after folding fall back to the plain comparison,
    // so "a.jpg" and "A.jpg" always come out in one fixed order.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : names[a.second] < names[b.second];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto& k : keys)
        sorted << names[k.second];
    names = std::move(sorted);
}

bool IsImageFile(const QString& path, LibraryKind kind) {
    if (!libraryKindRow(kind).signatureChecked)
        return isRegularFile(path);
    const std::optional<StillFormat> format = sniffStillFormat(readFileHead(path, 2));
    // Bmp needs a BMP signature and Jpg a JPEG one; an AVI kind never reaches this line.
    return format == (kind == LibraryKind::Bmp ? StillFormat::Bmp : StillFormat::Jpeg);
}

QStringList FindFiles(const QString& folder, LibraryKind kind,
                      const std::function<bool()>& cancelled) {
    QStringList names = candidateNames(folder, kind);
    sortLibraryNames(names);
    QStringList paths;
    for (const QString& name : names) {
        // Cancelling returns an empty list rather than the paths found so far.
        if (cancelled && cancelled())
            return {};
        const QString path = joined(folder, name);
        if (IsImageFile(path, kind))
            paths << path;
    }
    return paths;
}

QString libraryPath(const QString& folder, const QString& name) {
    return joined(folder, name);
}

} // namespace library
