#pragma once

// The picture library as the gallery lists it: the three kinds of files
// (BMP stills, JPG stills, AVI videos, one gallery tab each), which names
// belong to a kind, the listing of a folder in name order, and the pages of
// five the gallery shows.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <span>

namespace library {

// The tab numbers are the ones the program state and the still naming use.
enum class LibraryKind { Bmp = 0, Jpg = 1, Avi = 2 };
inline constexpr int kLibraryKinds = 3;

struct LibraryKindRow {
    LibraryKind kind;
    // Extensions searched, lower case without the dot, in search order.
    std::span<const char* const> extensions;
    bool signatureChecked; // stills must start with their format's bytes
};
const LibraryKindRow& libraryKindRow(LibraryKind kind);
LibraryKind libraryKindOf(int tab); // out of range: Jpg
// The kind a file name belongs to by its extension (any case), if any.
std::optional<LibraryKind> libraryKindOfName(const QString& fileName);

// A page shows this many files.
inline constexpr int kFilesPerPage = 5;

// The pages of a list of `count` files; an empty list still has page 0.
struct GalleryPaging {
    static int lastPage(int count) { return count <= 0 ? 0 : (count - 1) / kFilesPerPage; }
    static int clampPage(int page, int count);
    static int pageOf(int index) { return index < 0 ? 0 : index / kFilesPerPage; }
    // "001/003": the page on show and the number of pages, three digits at
    // least. With `count` unknown (< 0) the second half is "---".
    static QString counterText(int page, int count);
};

// The names of `folder` that may belong to `kind`: entries whose extension
// is one of the kind's, in no order. Only regular files (a symbolic link
// counts as what it points to); names the file system cannot give back as
// text are left out. Empty for a folder that does not exist.
QStringList candidateNames(const QString& folder, LibraryKind kind);

// `folder` and `name` joined by one "/".
QString libraryPath(const QString& folder, const QString& name);

// Sorts names as the gallery shows them: case-insensitive, ties by case.
void sortLibraryNames(QStringList& names);

// Whether `folder`/`name` is a file of `kind`: a regular file, and for
// stills one that starts with its format's signature. Never blocks on a
// pipe or device that carries such a name.
bool IsImageFile(const QString& path, LibraryKind kind);

// The full listing: every file of `kind` in `folder`, checked, as full
// paths in gallery order. `cancelled` is asked between files.
QStringList FindFiles(const QString& folder, LibraryKind kind,
                      const std::function<bool()>& cancelled = {});

} // namespace library
