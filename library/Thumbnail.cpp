/*
 * Builds the gallery picture of one file. makeThumbnail sends the Avi kind to videoThumbnail and
 * every other kind to stillThumbnail. The still path reads the file with a size bound, sniffs JPEG
 * or BMP, decodes it and shrinks it with fitted; any failed step returns the still placeholder
 * with placeholder set. The video path opens a VideoReader and reads one frame already at the
 * fitted size, falling back to the video placeholder. Both placeholders are made once, on first
 * use, in function-local statics that the language initialises once even under concurrent first
 * calls.
 */
#include "library/Thumbnail.h"

#include "library/GalleryPictures.h"
#include "library/ImageSignature.h"
#include "media/VideoReader.h"
#include "platform/Paths.h"

#include <QPainter>
#include <QPainterPath>

namespace library {

namespace {

QImage fitted(const QImage& picture) {
    // fitInto gives the target size within kThumbnailBox. A picture already that size is returned
    // untouched, so it keeps its own pixel format.
    const QSize size = fitInto(picture.size(), kThumbnailBox);
    if (picture.size() == size)
        return picture;
    // IgnoreAspectRatio is harmless because size was already shaped by fitInto. The result is
    // converted to RGB888, the format the drawn cards use.
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// A grey card with a symbol, drawn without text so it needs no fonts.
QImage drawnPlaceholder(bool video) {
    // The shapes below are placed for a 128 by 96 card: the film frame at 24,18 with size 80 by 60
    // is centred on 64,48.
    QImage card(kThumbnailBox, QImage::Format_RGB888);
    card.fill(QColor(96, 96, 96));
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(224, 224, 224), 3));
    if (video) {
        // A film frame with a play mark.
        p.drawRect(QRectF(24, 18, 80, 60));
        // Five sprocket holes 16 pixels apart along the top and bottom edges. For i = 4 the hole
        // spans x 92 to 100, inside the frame's right edge at 104.
        for (int i = 0; i < 5; ++i) {
            p.fillRect(QRectF(28 + i * 16, 21, 8, 5), QColor(224, 224, 224));
            p.fillRect(QRectF(28 + i * 16, 70, 8, 5), QColor(224, 224, 224));
        }
        // The play mark is a triangle pointing right, from the vertical edge at x 56 to its tip at
        // 78,48 on the card's centre line.
        QPainterPath play;
        play.moveTo(56, 34);
        play.lineTo(56, 62);
        play.lineTo(78, 48);
        play.closeSubpath();
        p.fillPath(play, QColor(224, 224, 224));
    } else {
        // A picture frame crossed out.
        p.drawRect(QRectF(34, 22, 60, 52));
        p.drawLine(QPointF(34, 22), QPointF(94, 74));
        p.drawLine(QPointF(94, 22), QPointF(34, 74));
    }
    return card;
}

Thumbnail stillThumbnail(const QString& path) {
    // An empty result from the bounded read, for any reason, gives the still placeholder.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxStillFileBytes);
    if (!bytes)
        return {stillPlaceholder(), true};
    const std::optional<StillFormat> format = sniffStillFormat(*bytes);
    if (!format)
        return {stillPlaceholder(), true};
    // Only the JPEG decoder is handed the box; a BMP is decoded at full size and shrunk afterwards
    // by fitted.
    const DecodeResult decoded =
        *format == StillFormat::Jpeg ? decodeJpeg(*bytes, kThumbnailBox) : decodeBmp(*bytes);
    if (decoded.image.isNull())
        return {stillPlaceholder(), true};
    // A decode that is damaged but not null is still shown, with damaged passed on in the result.
    return {fitted(decoded.image), false, decoded.damaged};
}

// cancelled goes into the reader's open options, so opening a slow video can be given up from
// another thread.
Thumbnail videoThumbnail(const QString& path, const std::function<bool()>& cancelled) {
    media::VideoOpenOptions options;
    options.cancelled = cancelled;
    media::VideoReader reader;
    QImage frame;
    if (reader.open(path, options)) {
        const media::VideoInfo& info = reader.info();
        const QSize size = fitInto(QSize(info.width, info.height), kThumbnailBox);
        // The frame is read straight at the fitted size, so fitted is not called here. A failed
        // open or read falls through to the placeholder.
        if (reader.readFrame(kVideoThumbnailFrame, frame, size))
            return {frame, false};
    }
    return {videoPlaceholder(), true};
}

} // namespace

QImage videoPlaceholder() {
    // The asset is loaded only on the first call; when it is missing or unreadable the drawn film
    // card is used for the rest of the run.
    static const QImage picture = [] {
        const QImage file(platform::assetPath(QStringLiteral("Bitmap/ShowMap/Recording.bmp")));
        return file.isNull() ? drawnPlaceholder(true)
                             : fitted(file.convertToFormat(QImage::Format_RGB888));
    }();
    return picture;
}

QImage stillPlaceholder() {
    static const QImage picture = drawnPlaceholder(false);
    return picture;
}

Thumbnail makeThumbnail(const QString& path, LibraryKind kind,
                        const std::function<bool()>& cancelled) {
    // Every kind other than Avi is treated as a still, whatever its file holds.
    if (kind == LibraryKind::Avi)
        return videoThumbnail(path, cancelled);
    return stillThumbnail(path);
}

} // namespace library
