/*
 * Connects the editor's clipboard port to the application's clipboard. Every call fetches the
 * clipboard anew and does nothing, or returns nothing, when no GUI application exists. Incoming
 * pictures are checked against the size limits used for files and converted to 24-bit RGB.
 */
#include "editor/EditorClipboard.h"

#include "measure/PictureReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace editor {

namespace {

// QGuiApplication::clipboard needs a GUI application; under a plain QCoreApplication the cast
// fails and each method does nothing.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

bool SystemClipboard::hasImage() const {
    const QClipboard* c = clipboard();
    const QMimeData* data = c ? c->mimeData() : nullptr;
    return data && data->hasImage();
}

QImage SystemClipboard::image() const {
    const QClipboard* c = clipboard();
    if (!c)
        return {};
    // Another program's picture: refuse one too large to hold, as files are.
    const QImage picture = c->image();
    // Either side above measure::kMaxPictureSide, or an area above measure::kMaxPicturePixels,
    // counts as no picture; the product is taken in 64 bits so large sides cannot overflow.
    if (picture.isNull() || picture.width() > measure::kMaxPictureSide ||
        picture.height() > measure::kMaxPictureSide ||
        qint64(picture.width()) * picture.height() > measure::kMaxPicturePixels)
        return {};
    // Any alpha channel is dropped here.
    return picture.convertToFormat(QImage::Format_RGB888);
}

void SystemClipboard::setImage(const QImage& picture) {
    // A null picture leaves whatever the clipboard already holds.
    if (QClipboard* c = clipboard(); c && !picture.isNull())
        c->setImage(picture);
}

} // namespace editor
