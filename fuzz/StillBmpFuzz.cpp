// libFuzzer harness for the BMP stills from outside: any bytes through the
// gallery's BMP decode and the picture loaded to measure on. A header that
// claims a picture larger than the limits, or rows the file does not hold,
// is refused before the reader allocates it; run under a memory limit, an
// allocation of the claimed size is a finding.
#include "library/GalleryPictures.h"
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
    // Most inputs start "BM": the decoders are chosen by the first bytes.
    QByteArray bytes("BM");
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::BmpHeader header = platform::readBmpHeader(bytes);

    const library::DecodeResult gallery = library::decodeBmp(bytes);
    if (!gallery.image.isNull()) {
        check(qint64(gallery.image.width()) * gallery.image.height() <= library::kMaxStillPixels);
        if (header.valid)
            check(header.whole && gallery.image.width() == header.width);
    }
    QString why;
    const QImage measured = measure::decodePicture(bytes, &why);
    if (measured.isNull()) {
        check(!why.isEmpty());
    } else {
        check(qint64(measured.width()) * measured.height() <= measure::kMaxPicturePixels);
        if (header.valid)
            check(header.whole);
    }
    return 0;
}
