/*
 * Writes small test videos whose frames are solid colours that encode the frame number, and
 * recovers that number from a decoded picture. writeAvi builds an FFmpeg output chain (muxer,
 * MJPEG or raw encoder, RGB-to-encoder-format converter) in a Writer. It paints each frame with
 * frameColour(i), converts and encodes it, then flushes and writes the trailer. Writer's
 * destructor releases whatever was allocated, so every early failure can simply return. frameOf
 * reverses frameColour by finding the nearest of the 60 colours.
 */
#include "TestVideos.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <climits>
#include <memory>

namespace testvideo {

// Worked values: index 0 gives (8, 8, 40) and index 6 gives red (240 % 240) + 8 = 8 again, but
// green (1 * 24) % 240 + 8 = 32. Index 60 wraps to (8, 8, 40) like index 0, which is why frameOf
// searches only 0..59.
QColor frameColour(int index) {
    // Neighbouring numbers differ by 40 in red; green and blue tell apart
    // numbers whose red wraps to the same value.
    return QColor((index * 40) % 240 + 8, (index / 6) * 24 % 240 + 8, index % 2 ? 200 : 40);
}

namespace {

// Owns the FFmpeg objects of one write. Members stay null until writeAvi allocates them, and the
// FFmpeg free functions accept null, so the destructor can run after a failure at any step.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;

    ~Writer() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The output file is only opened once avio_open succeeds, and it is closed separately
        // because avformat_free_context does not close pb.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame, or null to start the flush, then pulls every packet the encoder has ready.
    // EAGAIN (it wants more input) and EOF (flush finished) both count as success. Timestamps are
    // rescaled from the encoder's 1/fps to the stream time base, which the muxer may have changed
    // when writing the header.
    bool drain(bool flush) {
        if (avcodec_send_frame(encoder, flush ? nullptr : frame) < 0)
            return false;
        for (;;) {
            const int rc = avcodec_receive_packet(encoder, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

} // namespace

bool writeAvi(const QString& path, int frames, Codec codec, QSize size, int fps, QString* error,
              const char* container) {
    // Stores the reason only when the caller passed an error pointer, and returns false so each
    // check reads as return failed(...).
    auto failed = [&](const char* why) {
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    // The encoder's own notes (the full-range pixel format) are no test output.
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    const QByteArray name = QFile::encodeName(path);
    // The muxer comes from the container name, not the file name, so "matroska" yields a Matroska
    // file even under an .avi name.
    if (avformat_alloc_output_context2(&w.format, nullptr, container, name.constData()) < 0)
        return failed("no such muxer");
    const bool mjpeg = codec == Codec::Mjpeg;
    const AVCodec* encoder = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_RAWVIDEO);
    if (!encoder)
        return failed("no encoder");
    w.stream = avformat_new_stream(w.format, nullptr);
    w.encoder = avcodec_alloc_context3(encoder);
    if (!w.stream || !w.encoder)
        return failed("out of memory");
    w.encoder->width = size.width();
    w.encoder->height = size.height();
    w.encoder->time_base = AVRational{1, fps};
    w.encoder->framerate = AVRational{fps, 1};
    // MJPEG uses full-range YUV 4:2:0 and raw video uses BGR24. The JPEG colour range set here
    // matches that full-range format.
    w.encoder->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_BGR24;
    w.encoder->color_range = AVCOL_RANGE_JPEG;
    if (mjpeg) {
        // Fixed quantiser 3, scaled to lambda units, instead of a bitrate target.
        w.encoder->flags |= AV_CODEC_FLAG_QSCALE;
        w.encoder->global_quality = FF_QP2LAMBDA * 3;
    }
    // Muxers that keep codec headers globally need the encoder to emit them out of band.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        w.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.encoder, encoder, nullptr) < 0)
        return failed("encoder refused");
    if (avcodec_parameters_from_context(w.stream->codecpar, w.encoder) < 0)
        return failed("parameters");
    w.stream->time_base = w.encoder->time_base;
    if (avio_open(&w.format->pb, name.constData(), AVIO_FLAG_WRITE) < 0)
        return failed("cannot create the file");
    if (avformat_write_header(w.format, nullptr) < 0)
        return failed("header");
    // Frame and packet are allocated only after the header is written; av_frame_get_buffer with
    // align 0 picks the alignment itself.
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.frame || !w.packet)
        return failed("out of memory");
    w.frame->format = w.encoder->pix_fmt;
    w.frame->width = size.width();
    w.frame->height = size.height();
    w.frame->color_range = AVCOL_RANGE_JPEG;
    if (av_frame_get_buffer(w.frame, 0) < 0)
        return failed("frame buffer");
    // Same size on both sides, so the scaler only converts from QImage's RGB888 byte layout to the
    // encoder's pixel format.
    w.scaler =
        sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB24, size.width(), size.height(),
                       w.encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!w.scaler)
        return failed("scaler");
    QImage picture(size, QImage::Format_RGB888);
    for (int i = 0; i < frames; ++i) {
        picture.fill(frameColour(i));
        // The encoder may still reference the previous frame's buffer, so the frame is made
        // writable before sws_scale overwrites it.
        if (av_frame_make_writable(w.frame) < 0)
            return failed("frame not writable");
        const uint8_t* src[1] = {picture.constBits()};
        const int stride[1] = {int(picture.bytesPerLine())};
        sws_scale(w.scaler, src, stride, 0, size.height(), w.frame->data, w.frame->linesize);
        // pts counts frames in the 1/fps time base; at 10 fps frame 30 is shown at 3 s.
        w.frame->pts = i;
        if (!w.drain(false))
            return failed("encode");
    }
    // Flushing hands out packets the encoder still holds. Only then can the trailer finish the
    // file.
    if (!w.drain(true))
        return failed("flush");
    if (av_write_trailer(w.format) < 0)
        return failed("trailer");
    return true;
}

// Returns -1 for a null picture. Otherwise it compares the centre pixel with frames 0..59 by the
// sum of absolute channel differences, which tolerates compression error. For example, (50, 10,
// 195) is 2+2+5 = 9 from frame 1's (48, 8, 200). Strict < keeps the lower index on a tie.
int frameOf(const QImage& picture) {
    if (picture.isNull())
        return -1;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    int best = -1;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 60; ++i) {
        const QColor f = frameColour(i);
        const int d = std::abs(c.red() - f.red()) + std::abs(c.green() - f.green()) +
                      std::abs(c.blue() - f.blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace testvideo
