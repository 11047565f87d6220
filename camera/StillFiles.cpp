/*
 * Encodes pictures as BMP or JPEG in memory and hands the bytes to an atomic file write, turning
 * an empty encoding into a failure that names the path. Deleting a still either removes it or
 * moves it into the user's trash: a .trashinfo record is created first under a name no other
 * record holds, then the file is renamed into files/ under that name, and the record is removed
 * again when the move fails.
 */
#include "camera/StillFiles.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace camera {

namespace {

// Writes little-endian bytes into an already sized buffer, as the BMP header needs.
void putLe16(QByteArray& b, int at, uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void putLe32(QByteArray& b, int at, uint32_t v) {
    putLe16(b, at, v & 0xFFFF);
    putLe16(b, at + 2, v >> 16);
}

QImage asRgb888(const QImage& image) {
    return image.format() == QImage::Format_RGB888 ? image
                                                   : image.convertToFormat(QImage::Format_RGB888);
}

// BMP and JPEG both cap at sizes a 32-bit header can describe.
constexpr int kMaxSide = 65500;

FileResult writeEncoded(const QString& path, const QByteArray& data) {
    // Both encoders return empty bytes for a picture they refuse or cannot encode, so that is the
    // one failure reported here.
    if (data.isEmpty())
        return {false, QStringLiteral("There is no picture to save as %1").arg(path), {}};
    platform::FileError error;
    if (!platform::writeFileAtomically(path, data, &error))
        return {false, error.message(), error};
    return {true, {}, {}};
}

} // namespace

QByteArray encodeBmp24(const QImage& image) {
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
        return {};
    const QImage rgb = asRgb888(image);
    const int w = rgb.width();
    const int h = rgb.height();
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
    // 16.
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);
    const qsizetype pixelBytes = stride * h;
    const qsizetype fileSize = 54 + pixelBytes;
    // The header's size field is 32 bits; near the 65500 side limit a file can exceed a signed
    // 32-bit value, so such pictures are refused.
    if (fileSize > 0x7FFFFFFF)
        return {};
    QByteArray out(fileSize, '\0');
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out, 2, uint32_t(fileSize));
    // 54 is the 14-byte file header plus the 40-byte info header, so pixels start right after
    // them.
    putLe32(out, 10, 54);
    putLe32(out, 14, 40);
    putLe32(out, 18, uint32_t(w));
    putLe32(out, 22, uint32_t(h)); // positive height: bottom-up rows
    putLe16(out, 26, 1);
    putLe16(out, 28, 24);
    putLe32(out, 30, 0); // BI_RGB
    putLe32(out, 34, uint32_t(pixelBytes));
    putLe32(out, 38, 3780); // 96 dpi
    putLe32(out, 42, 3780);
    char* base = out.data() + 54;
    for (int y = 0; y < h; ++y) {
        // Rows go last to first for the bottom-up layout, and R and B are swapped because BMP
        // stores blue, green, red.
        const uint8_t* s = rgb.constScanLine(h - 1 - y);
        auto* d = reinterpret_cast<uint8_t*>(base + stride * y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return out;
}

FileResult writeBmpFile(const QString& path, const QImage& image) {
    return writeEncoded(path, encodeBmp24(image));
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide)
        return {};
    const QImage rgb = asRgb888(image);
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int q = std::clamp(quality, 1, 100);
    // Chroma is kept at full resolution only at quality 100; lower qualities halve it both ways.
    const int subsampling = q >= 100 ? TJSAMP_444 : TJSAMP_420;
    QByteArray out;
    // With buffer null, tjCompress2 allocates the output itself; its bytes are copied out, and it
    // is freed below whether or not compression succeeded.
    if (tjCompress2(handle, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(),
                    TJPF_RGB, &buffer, &size, subsampling, q, TJFLAG_ACCURATEDCT) == 0)
        out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

FileResult writeJpgFile(const QString& path, const QImage& image, int quality) {
    return writeEncoded(path, encodeJpeg(image, quality));
}

namespace {

QString trashHome() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is ignored, and the default data directory under home is
    // used.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Trash");
}

// Reserves a name in Trash/info by creating its record exclusively, so two
// deletions of equally named files never overwrite each other's record.
bool reserveTrashName(const QString& infoDir, const QString& fileName, const QByteArray& record,
                      QString& chosen) {
    const QFileInfo fi(fileName);
    // Candidates run shot.jpg, shot.2.jpg, shot.3.jpg and so on; completeBaseName keeps inner
    // dots, so a.b.jpg becomes a.b.2.jpg.
    for (int n = 1; n <= 10000; ++n) {
        QString candidate = fileName;
        if (n > 1) {
            candidate = fi.completeBaseName() + QStringLiteral(".%1").arg(n);
            if (!fi.suffix().isEmpty())
                candidate += QLatin1Char('.') + fi.suffix();
        }
        const QByteArray infoPath =
            QFile::encodeName(infoDir + QLatin1Char('/') + candidate + ".trashinfo");
        // O_EXCL makes creation fail with EEXIST when the name is taken, which moves on to the
        // next number; any other error ends the search.
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written =
            ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(infoPath.constData());
            return false;
        }
        chosen = candidate;
        return true;
    }
    return false;
}

} // namespace

FileResult removeStillFile(const QString& path, bool toTrash) {
    if (path.isEmpty())
        return {false, QStringLiteral("No file was named"), {}};
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir())
        return {false, QStringLiteral("%1 does not exist").arg(path), {}};
    const QString absolute = fi.absoluteFilePath();
    if (!toTrash) {
        if (!QFile::remove(absolute))
            return {false, QStringLiteral("Could not delete %1").arg(absolute), {}};
        return {true, {}, {}};
    }
    const QString trash = trashHome();
    const QString filesDir = trash + QStringLiteral("/files");
    const QString infoDir = trash + QStringLiteral("/info");
    if (!QDir().mkpath(filesDir) || !QDir().mkpath(infoDir))
        return {false, QStringLiteral("Could not create the trash folder %1").arg(trash), {}};
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(absolute, "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    QString name;
    if (!reserveTrashName(infoDir, fi.fileName(), record, name))
        return {false, QStringLiteral("Could not record %1 in the trash").arg(absolute), {}};
    const QByteArray from = QFile::encodeName(absolute);
    const QByteArray to = QFile::encodeName(filesDir + QLatin1Char('/') + name);
    // rename moves only within one file system, so a still on another file system stays put; the
    // reserved record is then deleted so the trash holds no entry for it.
    if (::rename(from.constData(), to.constData()) != 0) {
        // errno is saved before unlink can change it.
        const int err = errno;
        ::unlink(QFile::encodeName(infoDir + QLatin1Char('/') + name + ".trashinfo").constData());
        return {false,
                QStringLiteral("Could not move %1 to the trash: %2")
                    .arg(absolute, platform::systemErrorText(err)),
                platform::systemError(absolute, err, true)};
    }
    return {true, {}, {}};
}

} // namespace camera
