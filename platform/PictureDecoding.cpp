#include "platform/PictureDecoding.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace platform {

namespace {

// Entropy-coded data cannot be denser than this: with Huffman coding every
// block of a sequential scan takes at least two bits (a DC category and an
// end of block), and every block of a progressive picture's first DC scan
// at least one. A file shorter than that for the blocks it claims is cut
// off or made up, whatever its header says. (Arithmetic coding has no such
// floor; there the pixel and memory limits bound the work.)
constexpr qint64 kSequentialBlocksPerByte = 4;
constexpr qint64 kProgressiveBlocksPerByte = 8;
// One coefficient block: 64 coefficients of two bytes.
constexpr qint64 kBytesPerCoefficientBlock = 128;
constexpr int kRowsPerRead = 16;
constexpr uchar kGrey = 128;

struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool stopOnDamage = false;
    bool damaged = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Warnings about pictures that are nevertheless whole: padding before the
// end marker, scan parameters a sequential decoder ignores, metadata.
bool damagesPixels(const jpeg_error_mgr& err) {
    switch (err.msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        return err.msg_parm.i[1] != 0xD9;
    case JWRN_BOGUS_ICC:
        return false;
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_JPEG_EOF:
        return true;
    default:
        break;
    }
    // The entropy decoders' complaints (bad Huffman or arithmetic code, a
    // marker inside the data, a lost restart marker) all say so.
    const int last = err.last_jpeg_message;
    const char* text = err.msg_code >= 0 && err.msg_code <= last && err.jpeg_message_table
                           ? err.jpeg_message_table[err.msg_code]
                           : nullptr;
    return text && std::strncmp(text, "Corrupt JPEG data", 17) == 0;
}

[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<Errors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace output
    auto* e = reinterpret_cast<Errors*>(cinfo->err);
    if (!damagesPixels(*cinfo->err))
        return;
    if (!e->damaged)
        (*cinfo->err->format_message)(cinfo, e->message);
    e->damaged = true;
    if (e->stopOnDamage)
        std::longjmp(e->jump, 1);
}

void quiet(j_common_ptr) {}

// The picture fitted into `box` with its shape kept, never larger than itself.
QSize fittedSize(QSize picture, QSize box) {
    return picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)).boundedTo(picture);
}

// Blocks of every component, as libjpeg lays them out (whole MCUs).
qint64 totalBlocks(const jpeg_decompress_struct& c) {
    qint64 blocks = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const qint64 h = std::max(1, comp.h_samp_factor), v = std::max(1, comp.v_samp_factor);
        const qint64 w = (qint64(comp.width_in_blocks) + h - 1) / h * h;
        const qint64 r = (qint64(comp.height_in_blocks) + v - 1) / v * v;
        blocks += w * r;
    }
    return blocks;
}

struct Work {
    const QByteArray* bytes = nullptr;
    const JpegRequest* request = nullptr;
    JpegResult* result = nullptr;
    QByteArray* cmykRows = nullptr; // room for CMYK rows before their conversion
};

// Everything libjpeg does, in one frame that its errors jump back to. Only
// plain data lives here; the picture belongs to the caller.
bool runDecoder(jpeg_decompress_struct& cinfo, Errors& errors, const Work& work) {
    const JpegRequest& request = *work.request;
    JpegResult& result = *work.result;
    const qint64 fileBytes = work.bytes->size();
    if (setjmp(errors.jump)) {
        jpeg_abort_decompress(&cinfo);
        if (result.error.isEmpty())
            result.error = errors.damaged && errors.stopOnDamage
                               ? QStringLiteral("damaged JPEG: %1").arg(errors.message)
                               : QStringLiteral("not a readable JPEG: %1").arg(errors.message);
        return false;
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(work.bytes->constData()),
                 static_cast<unsigned long>(fileBytes));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        result.error = QStringLiteral("not a readable JPEG: it holds no picture");
        return false;
    }
    const qint64 width = cinfo.image_width, height = cinfo.image_height;
    result.claimed =
        QSize(int(std::min<qint64>(width, 1 << 30)), int(std::min<qint64>(height, 1 << 30)));
    const JpegLimits& limits = request.limits;
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        width * height > limits.maxPixels) {
        result.error = QStringLiteral("the picture is too large (%1 x %2)").arg(width).arg(height);
        return false;
    }
    const bool multiScan = jpeg_has_multiple_scans(&cinfo);
    const qint64 blocks = totalBlocks(cinfo);
    if (multiScan && blocks * kBytesPerCoefficientBlock > limits.maxDecoderBytes) {
        result.error = QStringLiteral("the picture (%1 x %2, stored in several scans) needs more "
                                      "memory to decode than a picture is allowed")
                           .arg(width)
                           .arg(height);
        return false;
    }
    if (!cinfo.arith_code) {
        const qint64 density =
            cinfo.progressive_mode ? kProgressiveBlocksPerByte : kSequentialBlocksPerByte;
        // A cut-off sequential picture still shows its top rows when
        // damage is allowed; a progressive one that lacks even its first
        // scan has nothing to show.
        if (blocks > fileBytes * density && (cinfo.progressive_mode || !request.keepDamaged)) {
            result.error = QStringLiteral("the file is too short for the %1 x %2 picture it "
                                          "claims: it is cut off or damaged")
                               .arg(width)
                               .arg(height);
            return false;
        }
    }
    cinfo.mem->max_memory_to_use = long(std::min<qint64>(limits.maxDecoderBytes, LONG_MAX));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    if (!request.box.isEmpty()) {
        const QSize need = fittedSize(QSize(int(width), int(height)), request.box);
        for (unsigned int m = 1; m <= 8; ++m) {
            const qint64 w = (width * m + 7) / 8, h = (height * m + 7) / 8;
            if (w >= need.width() && h >= need.height()) {
                cinfo.scale_num = m;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&cinfo);
    const int outWidth = int(cinfo.output_width), outHeight = int(cinfo.output_height);
    result.image = QImage(outWidth, outHeight, QImage::Format_RGB888);
    if (result.image.isNull()) {
        result.error =
            QStringLiteral("not enough memory for a %1 x %2 picture").arg(outWidth).arg(outHeight);
        return false;
    }
    // A progressive picture reads all of its scans here.
    jpeg_start_decompress(&cinfo);
    const int channels = cinfo.output_components;
    if ((cmyk && channels != 4) || (!cmyk && channels != 3)) {
        result.error = QStringLiteral("not a readable JPEG: unexpected colour layout");
        jpeg_abort_decompress(&cinfo);
        return false;
    }
    QByteArray& cmykRows = *work.cmykRows;
    if (cmyk)
        cmykRows.resize(qsizetype(outWidth) * 4 * kRowsPerRead);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Damage in a sequential picture: the rest would be made up, row by
        // claimed row; grey costs nothing.
        if (errors.damaged && !cinfo.progressive_mode && !cinfo.buffered_image)
            break;
        const int first = int(cinfo.output_scanline);
        JSAMPROW rows[kRowsPerRead];
        const int count = std::min(kRowsPerRead, outHeight - first);
        for (int i = 0; i < count; ++i)
            rows[i] =
                cmyk ? reinterpret_cast<JSAMPROW>(cmykRows.data()) + qsizetype(i) * outWidth * 4
                     : result.image.scanLine(first + i);
        const int got = int(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count)));
        if (got <= 0)
            break;
        if (cmyk) {
            // Inverted CMYK as Adobe's programs write it.
            for (int i = 0; i < got; ++i) {
                const uchar* in = reinterpret_cast<const uchar*>(cmykRows.constData()) +
                                  qsizetype(i) * outWidth * 4;
                uchar* out = result.image.scanLine(first + i);
                for (int x = 0; x < outWidth; ++x, in += 4, out += 3) {
                    const int k = in[3];
                    out[0] = uchar(k * in[0] / 255);
                    out[1] = uchar(k * in[1] / 255);
                    out[2] = uchar(k * in[2] / 255);
                }
            }
        }
    }
    const int done = int(cinfo.output_scanline);
    for (int y = done; y < outHeight; ++y)
        std::memset(result.image.scanLine(y), kGrey, size_t(outWidth) * 3);
    if (done < outHeight)
        errors.damaged = true;
    jpeg_abort_decompress(&cinfo);
    return true;
}

quint32 le32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}

quint16 le16(const QByteArray& b, int at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

} // namespace

JpegResult decodeJpegBounded(const QByteArray& bytes, const JpegRequest& request) {
    JpegResult result;
    if (bytes.size() < 4) {
        result.error = QStringLiteral("not a readable JPEG: too short");
        return result;
    }
    jpeg_decompress_struct cinfo{};
    Errors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    errors.base.output_message = quiet;
    errors.stopOnDamage = !request.keepDamaged;
    jpeg_create_decompress(&cinfo);
    QByteArray cmykRows;
    const Work work{&bytes, &request, &result, &cmykRows};
    const bool ok = runDecoder(cinfo, errors, work);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        result.image = QImage();
        result.damaged = false;
        return result;
    }
    result.damaged = errors.damaged;
    return result;
}

BmpHeader readBmpHeader(const QByteArray& b) {
    BmpHeader header;
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M')
        return header;
    // As Qt's reader takes it: these header sizes have 32-bit fields, and
    // any other is read as the old format with 16-bit ones.
    const quint32 infoSize = le32(b, 14);
    const bool wide = infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124;
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (wide) {
        if (b.size() < 34)
            return header;
        width = qint32(le32(b, 18));
        height = qint32(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
    } else {
        width = qint16(le16(b, 18));
        height = qint16(le16(b, 20));
        bits = le16(b, 24);
    }
    if (width <= 0 || height == 0 || bits <= 0 || bits > 32)
        return header;
    header.valid = true;
    header.width = width;
    header.height = height < 0 ? -height : height;
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed) {
        header.whole = true; // runs: the reader checks them itself
        return header;
    }
    const qint64 stride = (header.width * bits + 31) / 32 * 4;
    header.whole = qint64(le32(b, 10)) + stride * header.height <= qint64(b.size());
    return header;
}

} // namespace platform
