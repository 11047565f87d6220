// libFuzzer harness for the JPEG stills from outside: any bytes through the
// gallery's thumbnail decode, the whole-picture decode that opens a still
// into the view, and the picture loaded to measure on. Run under a memory
// limit, a header that makes libjpeg reserve more than the limits allow is
// a finding. A picture that decodes keeps to its limits and its box, and
// the strict decode agrees with the tolerant one on a whole picture.
#include "library/GalleryPictures.h"
#include "library/Thumbnail.h"
#include "measure/PictureReader.h"
#include "platform/PictureDecoding.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const library::DecodeResult thumb = library::decodeJpeg(bytes, library::kThumbnailBox);
    if (!thumb.image.isNull()) {
        check(thumb.image.format() == QImage::Format_RGB888);
        check(qint64(thumb.image.width()) * thumb.image.height() <= library::kMaxStillPixels);
        // Never more than the smallest scale that covers the box, which is
        // at most the picture at 1/8 plus a pixel.
        const platform::JpegResult header = platform::decodeJpegBounded(bytes, {QSize(1, 1), true});
        if (!header.claimed.isEmpty())
            check(thumb.image.width() <= header.claimed.width());
    }

    const library::DecodeResult whole = library::decodeJpeg(bytes, {}, false);
    if (!whole.image.isNull()) {
        check(!whole.damaged);
        check(qint64(whole.image.width()) * whole.image.height() <= library::kMaxStillPixels);
        const library::DecodeResult tolerant = library::decodeJpeg(bytes);
        check(!tolerant.image.isNull() && !tolerant.damaged);
        check(tolerant.image == whole.image);
    }

    QString why;
    const QImage measured = measure::decodePicture(bytes, &why);
    if (measured.isNull()) {
        check(!why.isEmpty());
    } else {
        check(measured.width() <= measure::kMaxPictureSide &&
              measured.height() <= measure::kMaxPictureSide);
        check(qint64(measured.width()) * measured.height() <= measure::kMaxPicturePixels);
    }
    return 0;
}
