#pragma once

// Reads the frames of a video file through FFmpeg: the stream's facts, any
// frame by its number, or the frames one after the other, as RGB pictures.
// Shared by the gallery's thumbnails, the player and the video-to-images
// converter. No widgets; one reader belongs to one thread at a time.
//
// The file is read through a descriptor the reader opens itself (a regular
// file only, never a device or a pipe), and only the container formats the
// caller allows are probed, so a file from elsewhere cannot make FFmpeg
// open other files or network addresses.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace media {

struct VideoInfo {
    int width = 0;
    int height = 0;
    // Frames per second as a fraction; 0/1 when the file does not say.
    int rateNumerator = 0;
    int rateDenominator = 1;
    // Frames in the stream: the container's count when it has one, else
    // the length times the rate rounded down; 0 when unknown.
    int64_t frameCount = 0;
    double durationSeconds = 0; // 0 when unknown
    QString codecName;          // FFmpeg's short name, e.g. "mjpeg"

    double framesPerSecond() const {
        return rateDenominator > 0 ? double(rateNumerator) / rateDenominator : 0.0;
    }
};

struct VideoOpenOptions {
    // FFmpeg demuxer names, comma separated, that may read the file.
    QString formats = QStringLiteral("avi");
    // Decoder threads; 0 lets FFmpeg choose. The gallery decodes several
    // files at once and keeps one thread per file.
    int decoderThreads = 1;
    // Asked while reading; true stops the work at the next packet (the
    // call then fails with the error "cancelled").
    std::function<bool()> cancelled;
};

class VideoReader {
public:
    VideoReader();
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens the first video stream of `path`. False, with error(), for a
    // missing file, a folder or other non-regular file, a format not
    // allowed, a file without video or a stream FFmpeg cannot decode.
    bool open(const QString& path, const VideoOpenOptions& options = {});
    void close();
    bool isOpen() const;

    const VideoInfo& info() const;
    const QString& error() const;

    // The frame numbered `index` (0 is the first; a number past the end
    // gives the last frame), as QImage::Format_RGB888 of `size`, or of the
    // stream's own size when `size` is empty. False leaves `out` as it was.
    bool readFrame(int64_t index, QImage& out, QSize size = {});
    // The frame after the last one read (the first after open()), with its
    // number in `index` when given. False at the end or on an error.
    bool readNextFrame(QImage& out, QSize size = {}, int64_t* index = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace media
