/*
 * Deletes library files through a remover the caller supplies and collects the outcomes in a
 * DeleteReport. deleteLibraryFile removes the path only when it is a regular file. Only after that
 * removal succeeds does it look for tables beside the file. deleteLibraryFiles runs it for each
 * path, merging the reports and asking the progress callback first.
 */
#include "library/GalleryDeletes.h"

#include "library/ImageSignature.h"
#include "measure/MeasureTableSink.h"

namespace library {

namespace {

void removeInto(DeleteReport& report, const QString& path, const FileRemover& remove) {
    QString why;
    if (remove(path, &why))
        report.removed << path;
    else
        report.failed << QStringLiteral("%1: %2").arg(path, why);
}

} // namespace

DeleteReport deleteLibraryFile(const QString& path, bool withTables, const FileRemover& remove) {
    DeleteReport report;
    if (!isRegularFile(path)) {
        // The remover is never called for such a path.
        report.failed << QStringLiteral("%1: not a regular file").arg(path);
        return report;
    }
    removeInto(report, path, remove);
    if (!report.failed.isEmpty() || !withTables)
        return report;
    // A table in each of the three formats may lie beside the picture;
    // each one found is removed before the next is looked for.
    for (int formats = 0; formats < 3; ++formats) {
        const QString table = measure::FindMeasureInfoFile(path);
        if (table.isEmpty())
            break;
        const qsizetype failedBefore = report.failed.size();
        removeInto(report, table, remove);
        // A table that could not be removed ends the search, and at most three tables are tried.
        if (report.failed.size() != failedBefore)
            break;
    }
    return report;
}

DeleteReport deleteLibraryFiles(const QStringList& paths, bool withTables,
                                const FileRemover& remove,
                                const std::function<bool(int, int)>& progress) {
    DeleteReport report;
    const int total = int(paths.size());
    for (int i = 0; i < total; ++i) {
        // Example with three paths: progress gets (0,3), (1,3) and (2,3) before each file and
        // (3,3) at the end. A false answer keeps the earlier results and skips the final call.
        if (progress && !progress(i, total)) {
            report.cancelled = true;
            break;
        }
        const DeleteReport one = deleteLibraryFile(paths[i], withTables, remove);
        report.removed << one.removed;
        report.failed << one.failed;
    }
    if (progress && !report.cancelled)
        progress(total, total);
    return report;
}

} // namespace library
