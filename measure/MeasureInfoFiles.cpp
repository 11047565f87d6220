/*
 * Finds a results file beside a picture, with the same folder and complete base name, trying .txt,
 * then .xls, then .xlsx; the first existing file wins, else empty.
 */
#include "measure/MeasureTableSink.h"

#include <QFileInfo>

namespace measure {

QString FindMeasureInfoFile(const QString& picturePath) {
    if (picturePath.isEmpty())
        return {};
    const QFileInfo picture(picturePath);
    const QString stem = picture.path() + u'/' + picture.completeBaseName();
    for (const char* extension : {".txt", ".xls", ".xlsx"}) {
        const QFileInfo candidate(stem + QLatin1String(extension));
        if (candidate.isFile())
            return candidate.filePath();
    }
    return {};
}

} // namespace measure
