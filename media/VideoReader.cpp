/*
 * Opens one regular video file through FFmpeg, reading it with its own I/O over a file descriptor,
 * decodes its best video stream and turns chosen frames into RGB QImages of a requested size.
 * VideoReader only forwards to Impl. Impl::open builds the descriptor, I/O context, format
 * context, decoder and frame buffers in that order and fills VideoInfo. readFrame seeks or decodes
 * on to a frame number, while readNextFrame just decodes the next frame. Both keep the last
 * decoded frame in `held`, so the same number asked again, or a number past the end, is served
 * without decoding. One cancel callback is checked by the file reads, FFmpeg's interrupt callback
 * and the decode loop.
 */
#include "media/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

// Pictures larger than this in either direction are taken for a damaged
// header rather than allocated.
constexpr int kMaxSide = 16384;
// Size of the read buffer given to avio_alloc_context; from then on io owns it and close() frees
// it through io->buffer.
constexpr int kIoBufferSize = 64 * 1024;
// Packets read without getting a frame before a stream counts as broken;
// every read moves on in the file, so this only shortens the way to an end.
constexpr int kMaxPacketsPerFrame = 4096;
// A frame not more than this far after the last one read is reached by
// decoding on instead of seeking.
constexpr int64_t kDecodeOnLimit = 64;

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// FFmpeg's own log goes to stderr; damaged files from elsewhere would fill
// it. Errors are reported through error() instead.
void quietFfmpegLog() {
    // The log level is global to FFmpeg, so it is lowered once per process; a level already at
    // fatal or below is left alone.
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() > AV_LOG_FATAL)
            av_log_set_level(AV_LOG_FATAL);
    });
}

// The file behind the reader's custom I/O: a descriptor and a position.
struct FileSource {
    // -1 means no file is open; close() checks it before closing the descriptor.
    int fd = -1;
    int64_t pos = 0;
    // Points at Impl::cancelled, so the reads always see the callback of the current open.
    const std::function<bool()>* cancelled = nullptr;

    bool isCancelled() const { return cancelled && *cancelled && (*cancelled)(); }

    // pread at the source's own position leaves the descriptor offset untouched. EINTR is retried,
    // 0 bytes becomes AVERROR_EOF, and a cancel becomes AVERROR_EXIT, which decodeNext and
    // readFrame report as "cancelled".
    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* s = static_cast<FileSource*>(opaque);
        if (s->isCancelled())
            return AVERROR_EXIT;
        ssize_t n;
        do
            n = ::pread(s->fd, buffer, size_t(size), s->pos);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return AVERROR(errno);
        if (n == 0)
            return AVERROR_EOF;
        s->pos += n;
        return int(n);
    }

    // Seeking only moves pos; nothing is read. Example: SEEK_END with offset -100 on a 1000-byte
    // file sets pos to 900. A target past the end is accepted and the next read returns EOF.
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<FileSource*>(opaque);
        struct stat st {};
        // The size is asked each time: a recording may still be growing.
        if (::fstat(s->fd, &st) != 0)
            return AVERROR(errno);
        const int64_t size = st.st_size;
        // The force bit is only a hint, and every seek here is cheap, so it is dropped before
        // whence is compared.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return size;
        int64_t to;
        switch (whence) {
        case SEEK_SET:
            to = offset;
            break;
        case SEEK_CUR:
            to = s->pos + offset;
            break;
        case SEEK_END:
            to = size + offset;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (to < 0)
            return AVERROR(EINVAL);
        s->pos = to;
        return to;
    }
};

// Nothing a file names is opened: the reader reads the one file it was given.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    // Any demuxer that tries to open another resource by name gets EPERM, so the open or read that
    // needed it fails.
    return AVERROR(EPERM);
}

// The full-range ("J") YUV formats are deprecated in libswscale in favour of
// the plain ones with the range set separately.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
    // fullRange is set only for the J formats; any other format leaves the caller's value, which
    // convert seeds from the frame's color_range.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        fullRange = true;
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

} // namespace

// Owns every FFmpeg object of one open. close() frees them and resets the state, so open can be
// called again on the same Impl.
struct VideoReader::Impl {
    FileSource source;
    std::function<bool()> cancelled;
    // Owned here rather than by format: with AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves pb
    // alone.
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* held = nullptr; // the last frame decoded, kept for reading past the end
    bool holding = false;
    int stream = -1;
    // The frame rate stays {0,1} when it is unknown; every use checks rate.num and then falls back
    // to counting frames with nextIndex.
    AVRational timeBase{0, 1};
    AVRational rate{0, 1};
    // Subtracted from timestamps so the stream's first frame is number 0.
    int64_t startPts = 0;
    int64_t nextIndex = 0;  // number of the next frame that carries no timestamp
    int64_t heldIndex = -1; // number of the held frame
    // Set once av_read_frame fails. From then on decodeNext only drains the decoder. seekTo clears
    // it.
    bool demuxEnded = false;
    VideoInfo info;
    QString error;

    ~Impl() { close(); }

    bool fail(const QString& why) {
        error = why;
        return false;
    }

    // format is closed before io because it reads through io. The buffer is freed through
    // io->buffer, since avio may have replaced the one first handed in.
    void close() {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_frame_free(&held);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (source.fd >= 0)
            ::close(source.fd);
        // Also drops the cancel pointer, so reads have no callback until the next open sets it
        // again.
        source = FileSource{};
        holding = false;
        stream = -1;
        heldIndex = -1;
        nextIndex = 0;
        demuxEnded = false;
        info = VideoInfo{};
    }

    bool isCancelled() const { return cancelled && cancelled(); }

    bool open(const QString& path, const VideoOpenOptions& options) {
        close();
        error.clear();
        quietFfmpegLog();
        cancelled = options.cancelled;
        // Any earlier file is closed first; everything below assumes the null state that close()
        // leaves.
        const QByteArray name = QFile::encodeName(path);
        // Non-blocking, so a pipe put where a video was expected cannot hang
        // the open; anything but a regular file is refused right after.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return fail(QStringLiteral("not a regular file"));
        }
        source.fd = fd;
        // Points into this Impl; that holds because Impl lives behind VideoReader's unique_ptr and
        // is never moved.
        source.cancelled = &cancelled;

        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        // Returning early leaves fd in source; VideoReader::open's close() then closes it.
        if (!buffer)
            return fail(QStringLiteral("out of memory"));
        io = avio_alloc_context(buffer, kIoBufferSize, 0, &source, &FileSource::read, nullptr,
                                &FileSource::seek);
        if (!io) {
            // No context owns the buffer yet, so it is freed here.
            av_free(buffer);
            return fail(QStringLiteral("out of memory"));
        }
        format = avformat_alloc_context();
        if (!format)
            return fail(QStringLiteral("out of memory"));
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = &refuseNestedOpen;
        // Lets blocking FFmpeg calls stop when the cancel callback returns true; opaque is this
        // Impl.
        format->interrupt_callback.callback = [](void* opaque) {
            return static_cast<Impl*>(opaque)->isCancelled() ? 1 : 0;
        };
        format->interrupt_callback.opaque = this;
        AVDictionary* dict = nullptr;
        // Only the demuxers named in options.formats may be probed.
        av_dict_set(&dict, "format_whitelist", options.formats.toUtf8().constData(), 0);
        // The name only labels the input; all bytes come through io, since pb is already set.
        int rc = avformat_open_input(&format, name.constData(), nullptr, &dict);
        av_dict_free(&dict);
        if (rc < 0) // the context is freed by the failed open
            return fail(isCancelled() ? QStringLiteral("cancelled") : avError(rc));
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0)
            return fail(isCancelled() ? QStringLiteral("cancelled") : avError(rc));

        const AVCodec* codec = nullptr;
        // Picks the video stream FFmpeg ranks best, together with a decoder for it.
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec)
            return fail(QStringLiteral("no video stream that can be decoded"));
        AVStream* st2 = format->streams[stream];
        const AVCodecParameters* par = st2->codecpar;
        if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide)
            return fail(
                QStringLiteral("picture size %1x%2 out of range").arg(par->width).arg(par->height));
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, par) < 0)
            return fail(QStringLiteral("the decoder cannot be set up"));
        // Negative counts become 0, which lets FFmpeg pick the thread count.
        decoder->thread_count = std::max(0, options.decoderThreads);
        // Gives the decoder the stream time base, so best_effort_timestamp is in the units indexOf
        // expects.
        decoder->pkt_timebase = st2->time_base;
        rc = avcodec_open2(decoder, codec, nullptr);
        if (rc < 0)
            return fail(avError(rc));
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        held = av_frame_alloc();
        if (!packet || !frame || !held)
            return fail(QStringLiteral("out of memory"));

        timeBase = st2->time_base;
        rate = av_guess_frame_rate(format, st2, nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{0, 1};
        startPts = st2->start_time != AV_NOPTS_VALUE ? st2->start_time : 0;

        info.width = par->width;
        info.height = par->height;
        info.rateNumerator = rate.num;
        info.rateDenominator = rate.den;
        info.codecName = QString::fromLatin1(codec->name);
        // The stream duration is in stream time-base units, the container's in AV_TIME_BASE units.
        // Example: 900000 at 1/90000 gives 10 s.
        if (st2->duration != AV_NOPTS_VALUE && st2->duration > 0)
            info.durationSeconds = double(st2->duration) * av_q2d(timeBase);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            info.durationSeconds = double(format->duration) / AV_TIME_BASE;
        if (st2->nb_frames > 0)
            info.frameCount = st2->nb_frames;
        else if (info.durationSeconds > 0 && rate.num > 0) {
            const double frames = std::floor(info.durationSeconds * av_q2d(rate));
            info.frameCount = frames > 0 && frames < 1e15 ? int64_t(frames) : 0;
        }
        return true;
    }

    // Example: ts 3600, startPts 0, time base 1/90000, rate 25/1 gives 3600·25/90000 = 1. Rounding
    // to nearest absorbs jitter under half a frame. A frame without a timestamp gets one past the
    // previous number, and negative numbers are clamped to 0.
    int64_t indexOf(const AVFrame* f) {
        const int64_t ts = f->best_effort_timestamp;
        int64_t index = nextIndex;
        if (ts != AV_NOPTS_VALUE && rate.num > 0 && timeBase.num > 0)
            index = av_rescale_q_rnd(ts - startPts, timeBase, av_inv_q(rate),
                                     AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        index = std::max<int64_t>(index, 0);
        nextIndex = index + 1;
        return index;
    }

    // 1 with a frame in `frame`, 0 at the end of the stream, < 0 on an error.
    int decodeNext(int64_t& index) {
        // A frame is taken first; a packet is read only when the decoder answers EAGAIN, that is
        // when it needs more input.
        int packets = 0;
        for (;;) {
            int rc = avcodec_receive_frame(decoder, frame);
            if (rc == 0) {
                index = indexOf(frame);
                return 1;
            }
            if (rc == AVERROR_EOF)
                return 0;
            if (rc != AVERROR(EAGAIN))
                return rc;
            if (isCancelled())
                return AVERROR_EXIT;
            if (demuxEnded)
                return 0;
            if (++packets > kMaxPacketsPerFrame)
                return AVERROR_INVALIDDATA;
            rc = av_read_frame(format, packet);
            if (rc < 0) {
                // AVERROR_EXIT comes from a cancel in the reader or the interrupt callback, and it
                // is reported instead of being taken as the end.
                if (rc == AVERROR_EXIT)
                    return rc;
                // The end, or a damaged tail: let the decoder give up what it holds.
                demuxEnded = true;
                // A null packet puts the decoder into draining, so its buffered frames still come
                // out and it ends with AVERROR_EOF.
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            // Packets of other streams are only released.
            if (packet->stream_index == stream)
                rc = avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            // A damaged packet is skipped; the next one may decode.
            (void)rc;
        }
    }

    // Example: index 50 at 25/1 with time base 1/90000 gives target startPts + 180000. The
    // backward flag lands on a key frame at or before it. If that fails, the stream start is
    // tried, then byte 0.
    bool seekTo(int64_t index) {
        int64_t target = startPts;
        if (rate.num > 0 && timeBase.num > 0)
            target = startPts + av_rescale_q(index, av_inv_q(rate), timeBase);
        else
            index = 0;
        if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format, stream, startPts, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0)
            return false;
        // Flushing drops frames from before the seek. Numbering restarts, and the held frame is
        // given up.
        avcodec_flush_buffers(decoder);
        demuxEnded = false;
        holding = false;
        heldIndex = -1;
        nextIndex = 0;
        return true;
    }

    // move_ref takes over frame's buffers without copying and leaves frame empty for the next
    // receive.
    void hold(int64_t index) {
        av_frame_unref(held);
        av_frame_move_ref(held, frame);
        holding = true;
        heldIndex = index;
    }

    // An empty size means the frame's own size. Shrinking uses area averaging, anything else
    // bicubic. The cached context is reused while the sizes and formats stay the same.
    bool convert(const AVFrame* f, QSize size, QImage& out) {
        const int w = f->width, h = f->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
            return fail(QStringLiteral("damaged frame size"));
        if (size.isEmpty())
            size = QSize(w, h);
        if (size.width() > kMaxSide || size.height() > kMaxSide)
            return fail(QStringLiteral("picture size out of range"));
        bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
        const AVPixelFormat from = plainFormat(AVPixelFormat(f->format), fullRange);
        const bool shrinking = size.width() < w || size.height() < h;
        scaler =
            sws_getCachedContext(scaler, w, h, from, size.width(), size.height(), AV_PIX_FMT_RGB24,
                                 shrinking ? SWS_AREA : SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler)
            return fail(QStringLiteral("unsupported pixel format"));
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(from);
        // Only YUV-style input gets colour details: BT.709 when tagged, otherwise BT.601, with
        // full-range output. 1<<16 is 1.0 in 16.16 fixed point, so contrast and saturation stay
        // unchanged.
        if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
            const int* coefficients = sws_getCoefficients(
                f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                                     1 << 16, 1 << 16);
        }
        QImage picture(size, QImage::Format_RGB888);
        if (picture.isNull())
            return fail(QStringLiteral("out of memory"));
        // RGB24 is one packed plane; the stride comes from the QImage because its rows may be
        // padded.
        uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, h, planes, strides) != size.height())
            return fail(QStringLiteral("the frame could not be converted"));
        out = std::move(picture);
        return true;
    }

    bool readFrame(int64_t index, QImage& out, QSize size) {
        if (!decoder)
            return fail(QStringLiteral("no video is open"));
        error.clear();
        // Example: with frameCount 250, index 300 becomes 249 and -5 becomes 0.
        index = std::max<int64_t>(index, 0);
        if (info.frameCount > 0)
            index = std::min(index, info.frameCount - 1);
        if (holding && heldIndex == index)
            return convert(held, size, out);
        // Only a small step forward decodes on; any step backward, or one more than 64 frames
        // ahead, seeks.
        const bool decodeOn = holding && index > heldIndex && index - heldIndex <= kDecodeOnLimit;
        if (!decodeOn && !seekTo(index))
            return fail(QStringLiteral("the video cannot be searched"));
        // After a seek the decoder starts at a key frame at or before the
        // one asked for; a frame count bounds the way there.
        const int64_t maxFrames = index + kDecodeOnLimit + 2;
        // Example: for index 100 at most 167 frames are decoded, counting from the key frame the
        // seek landed on.
        for (int64_t decoded = 0; decoded <= maxFrames; ++decoded) {
            int64_t at = 0;
            const int rc = decodeNext(at);
            if (rc == 1) {
                hold(at);
                // A later frame is also accepted, so a gap in the numbering does not stop the
                // search.
                if (at >= index)
                    return convert(held, size, out);
                continue;
            }
            if (rc == 0) {
                // Past the end: the last frame there is.
                if (holding)
                    return convert(held, size, out);
                return fail(QStringLiteral("the video holds no frame"));
            }
            return fail(rc == AVERROR_EXIT ? QStringLiteral("cancelled") : avError(rc));
        }
        return fail(QStringLiteral("frame %1 was not found").arg(index));
    }

    // Never seeks: it goes on from wherever the last seek or decode left the decoder. At the end
    // it fails and does not return the held frame.
    bool readNextFrame(QImage& out, QSize size, int64_t* index) {
        if (!decoder)
            return fail(QStringLiteral("no video is open"));
        error.clear();
        int64_t at = 0;
        const int rc = decodeNext(at);
        if (rc != 1)
            return rc == 0 ? fail(QStringLiteral("end of the video"))
                           : fail(rc == AVERROR_EXIT ? QStringLiteral("cancelled") : avError(rc));
        hold(at);
        if (index)
            *index = at;
        return convert(held, size, out);
    }
};

VideoReader::VideoReader() : impl_(std::make_unique<Impl>()) {}
VideoReader::~VideoReader() = default;

// A failed Impl::open leaves partly built objects behind; close() frees them so isOpen() reads
// false, and the message is kept.
bool VideoReader::open(const QString& path, const VideoOpenOptions& options) {
    if (impl_->open(path, options))
        return true;
    const QString why = impl_->error;
    impl_->close();
    impl_->error = why;
    return false;
}

void VideoReader::close() {
    impl_->close();
}

// The decoder is set up late in open, and any failure closes everything, so it is non-null only
// after a successful open.
bool VideoReader::isOpen() const {
    return impl_->decoder != nullptr;
}

const VideoInfo& VideoReader::info() const {
    return impl_->info;
}

const QString& VideoReader::error() const {
    return impl_->error;
}

bool VideoReader::readFrame(int64_t index, QImage& out, QSize size) {
    return impl_->readFrame(index, out, size);
}

bool VideoReader::readNextFrame(QImage& out, QSize size, int64_t* index) {
    return impl_->readNextFrame(out, size, index);
}

} // namespace media
