// Frame grab and still files.

#include "camera/VideoCameraDS.h"

#include "camera/PictureGeometry.h"
#include "camera/StillFiles.h"

#include "lang/SaveFailureNotice.h"
#include "platform/DiagnosticLog.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace camera {

bool TVideoCameraDS::GetStreamImage(QImage& bitmap) {
    // The picture as the view shows it, at the camera's resolution (the view
    // may be painting a reduced decode). A still holds the picture (a frozen
    // or loaded still over the video), never the ruler, the shapes or the
    // search marks: those are burnt in only by their own saves.
    std::vector<ViewLayer*> picture;
    for (ViewLayer* layer : layers_->inOrder())
        if (layer->isVisible() && layer->partOfPicture())
            picture.push_back(layer);
    QImage frame;
    if (!newestFullFrame(frame) && picture.empty())
        return false;
    QSize size = frame.size();
    for (auto it = picture.begin(); size.isEmpty() && it != picture.end(); ++it)
        size = (*it)->naturalSize();
    if (size.isEmpty())
        return false;
    QImage out(size, QImage::Format_RGB888);
    out.fill(Qt::black);
    QPainter painter(&out);
    paintVideoFrame(painter, out.rect(), frame, FlipMode, picture);
    painter.end();
    bitmap = out;
    return true;
}

bool TVideoCameraDS::VideoSnapShot(QImage& bitmap, int kind, int /*compareMode*/) {
    if (kind == 1)
        return GetStreamImage(bitmap);
    if (!Connected)
        return false;
    // Full size even while the view shows a reduced decode of the frame.
    QImage frame;
    if (!newestFullFrame(frame))
        return false;
    QImage out;
    if (!flipInto(frame, FlipMode, out))
        return false;
    bitmap = out;
    return true;
}

namespace {

// A still that did not reach the disk is lost unless the user learns of it;
// a timed series onto a full disk shows it once, not once per picture.
bool reportStillResult(const char* where, const FileResult& r) {
    static lang::SaveFailureNotice notice("StillNotSaved_MsgBox");
    if (r) {
        notice.succeeded();
        return true;
    }
    platform::DiagnosticLog::append(
        QStringLiteral("Exception Error at %1: %2").arg(QLatin1String(where), r.message));
    if (r.error)
        notice.failed(r.error);
    return false;
}

} // namespace

bool TVideoCameraDS::SaveBmpFile(const QString& path, const QImage& bitmap) {
    return reportStillResult("SaveBmpFile", writeBmpFile(path, bitmap));
}

bool TVideoCameraDS::SaveJpgFile(const QString& path, const QImage& bitmap) {
    return reportStillResult("SaveJpgFile", writeJpgFile(path, bitmap, JpegQuality));
}

void TVideoCameraDS::SetCompressionQ(int quality) {
    JpegQuality = std::clamp(quality, 1, 100);
}

bool TVideoCameraDS::DeleteFileA(const QString& path, bool toRecycleBin) {
    const FileResult r = removeStillFile(path, toRecycleBin);
    if (!r && QFileInfo::exists(path))
        platform::DiagnosticLog::append(QStringLiteral("Delete Error: ") + r.message);
    return r.ok;
}

} // namespace camera
