#pragma once

// Deleting files of the picture library: a still goes together with the
// measurement tables written beside it; only regular files are touched.
// The removal itself (to the desktop trash) is handed in, so this stays
// free of the camera and window code.

#include <QString>
#include <QStringList>

#include <functional>

namespace library {

// Removes one file; false with the reason in `error`.
using FileRemover = std::function<bool(const QString& path, QString* error)>;

struct DeleteReport {
    QStringList removed; // every file removed, tables included
    QStringList failed;  // the files that stayed, each with its reason
    bool cancelled = false;
    bool ok() const { return failed.isEmpty() && !cancelled; }
};

// Removes `path` when it is a regular file and, with `withTables`, the
// measurement tables beside it (".txt", ".xls", ".xlsx" of the same name).
DeleteReport deleteLibraryFile(const QString& path, bool withTables, const FileRemover& remove);

// The same for each of `paths`; `progress` (done, total) is asked before
// each file and stops the run when it answers false.
DeleteReport deleteLibraryFiles(const QStringList& paths, bool withTables,
                                const FileRemover& remove,
                                const std::function<bool(int, int)>& progress = {});

} // namespace library
