#pragma once

// The two still writers every part of the program uses, and deleting a
// still to the desktop trash. Writes are atomic: a failure leaves any
// existing file as it was and is reported to the caller.

#include "platform/FileError.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace camera {

struct FileResult {
    bool ok = false;
    QString message;           // why it failed; empty on success
    platform::FileError error; // the file and the system's reason, when the file system refused
    explicit operator bool() const { return ok; }
};

// 24-bit bottom-up BMP (BITMAPINFOHEADER), rows padded to four bytes.
QByteArray encodeBmp24(const QImage& image);
FileResult writeBmpFile(const QString& path, const QImage& image);

// Baseline JPEG at `quality` (1..100), 4:2:0 below 100 and 4:4:4 at 100.
QByteArray encodeJpeg(const QImage& image, int quality);
FileResult writeJpgFile(const QString& path, const QImage& image, int quality);

// Moves `path` into the freedesktop trash of the user ($XDG_DATA_HOME/Trash,
// with a .trashinfo record) when `toTrash`, otherwise deletes it. A missing
// file does nothing and fails.
FileResult removeStillFile(const QString& path, bool toTrash);

} // namespace camera
