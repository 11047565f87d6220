#pragma once

// The picture of one gallery slot: a still or frame 30 of a video, fitted
// into 128 by 96 with its shape kept. Made in memory, on any thread; a file
// that cannot be read gets a placeholder instead.

#include "library/GalleryListing.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace library {

inline constexpr QSize kThumbnailBox{128, 96};
// The frame of a video the gallery shows (numbered from 0).
inline constexpr int kVideoThumbnailFrame = 30;

struct Thumbnail {
    QImage image;
    bool placeholder = false; // the file could not be shown
    // A still whose data ran out or is corrupt shows what could be decoded.
    bool damaged = false;
};

Thumbnail makeThumbnail(const QString& path, LibraryKind kind,
                        const std::function<bool()>& cancelled = {});

// The picture a video gets when its frame cannot be read:
// "Bitmap/ShowMap/Recording.bmp" beside the program, or a drawn one.
QImage videoPlaceholder();
// The picture of a still that cannot be decoded.
QImage stillPlaceholder();

} // namespace library
