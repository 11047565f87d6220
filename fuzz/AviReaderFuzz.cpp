// libFuzzer harness for the AVI reader (media::VideoReader), as the gallery
// and the players read a video from outside: opened, frame 30 read at
// thumbnail size, then a few frames in order. A video that opens has a
// size within the reader's limits, and every frame it gives has the size
// asked for.
#include "media/VideoReader.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = [] {
        std::atexit(
            [] { QFile::remove(QStringLiteral("/tmp/kq-avi-fuzz-%1.avi").arg(::getpid())); });
        return QStringLiteral("/tmp/kq-avi-fuzz-%1.avi").arg(::getpid());
    }();
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    media::VideoReader reader;
    if (!reader.open(path))
        return 0;
    const media::VideoInfo& info = reader.info();
    check(info.width > 0 && info.height > 0 && info.width <= 16384 && info.height <= 16384);
    QImage frame;
    if (reader.readFrame(30, frame, QSize(128, 96)))
        check(frame.size() == QSize(128, 96) && frame.format() == QImage::Format_RGB888);
    for (int i = 0; i < 3; ++i) {
        int64_t index = -1;
        if (!reader.readNextFrame(frame, {}, &index))
            break;
        check(frame.size() == QSize(info.width, info.height));
        check(index >= 0);
    }
    return 0;
}
