/*
 * Scales snapshots for the view and places them in their panel. ScaleSnapshotToView checks the
 * target size with scaledStillSize and then calls scaleBicubic. That function converts the picture
 * to 24-bit RGB, splits the pixels into separate G, B and R planes, has libswscale resize them
 * with its bicubic filter in planar GBR, and interleaves the result back. viewImagePlacement works
 * on sizes alone.
 */
#include "library/StillScaling.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace library {

std::optional<QSize> scaledStillSize(QSize size, double factor) {
    if (size.isEmpty() || !std::isfinite(factor) || factor <= 0)
        return std::nullopt;
    // Compared before any conversion, so no product can overflow an int.
    const double w = std::trunc(double(size.width()) * factor);
    const double h = std::trunc(double(size.height()) * factor);
    // 1000x600 at 0.333 gives trunc(333.0) and trunc(199.8), so 333x199; 2x2 at 0.4 truncates to 0
    // and gives nothing.
    if (w < 1 || h < 1 || w > kMaxStillSide || h > kMaxStillSide ||
        w * h * 3 > double(kMaxStillBytes))
        return std::nullopt;
    return QSize(int(w), int(h));
}

namespace {

struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

// One plane per colour, as swscale's planar RGB layout wants them: G, B, R.
struct Planes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> g, b, r;
    bool allocate(int w, int h) {
        width = w;
        height = h;
        // The size_t product keeps w*h from overflowing int, and bad_alloc turns into false
        // instead of propagating.
        const size_t n = size_t(w) * size_t(h);
        try {
            g.resize(n);
            b.resize(n);
            r.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    uint8_t* data[4] = {};
    int stride[4] = {};
    // Called after allocate, since resizing can move the vectors' storage. The stride equals the
    // width because each plane is packed row after row, and the fourth slots stay null because
    // libswscale takes four-entry arrays.
    void bind() {
        data[0] = g.data();
        data[1] = b.data();
        data[2] = r.data();
        stride[0] = stride[1] = stride[2] = width;
    }
};

} // namespace

QImage scaleBicubic(const QImage& picture, QSize size, QString* why) {
    auto fail = [why](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QImage();
    };
    if (picture.isNull() || size.isEmpty())
        return fail("there is no picture to scale");
    // The bound check with a factor of 1 applies the side and byte limits to the requested size
    // itself.
    if (!scaledStillSize(size, 1.0))
        return fail("the scaled picture would be too large");
    const QImage src = picture.convertToFormat(QImage::Format_RGB888);
    if (src.isNull())
        return fail("not enough memory for the picture");
    QImage out(size, QImage::Format_RGB888);
    if (out.isNull())
        return fail("not enough memory for the scaled picture");
    // Equal sizes skip the scaler. Rows are copied one by one because QImage pads each scan line
    // to four bytes, so a width of 5 has 15 pixel bytes in a 16-byte line.
    if (src.size() == size) {
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(out.scanLine(y), src.constScanLine(y), size_t(size.width()) * 3);
        return out;
    }

    Planes in;
    Planes scaled;
    if (!in.allocate(src.width(), src.height()) || !scaled.allocate(size.width(), size.height()))
        return fail("not enough memory for the scaled picture");
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* s = src.constScanLine(y);
        const size_t row = size_t(y) * size_t(src.width());
        for (int x = 0; x < src.width(); ++x, s += 3) {
            // Format_RGB888 stores R, G and B in that byte order.
            in.r[row + size_t(x)] = s[0];
            in.g[row + size_t(x)] = s[1];
            in.b[row + size_t(x)] = s[2];
        }
    }
    in.bind();
    scaled.bind();
    std::unique_ptr<SwsContext, SwsDeleter> ctx(sws_getContext(
        src.width(), src.height(), AV_PIX_FMT_GBRP, size.width(), size.height(), AV_PIX_FMT_GBRP,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!ctx)
        return fail("the scaler refused the sizes");
    const int rows =
        sws_scale(ctx.get(), in.data, in.stride, 0, src.height(), scaled.data, scaled.stride);
    // sws_scale returns the output height it produced; anything short of the full height counts as
    // failure.
    if (rows != size.height())
        return fail("the scaler failed");
    for (int y = 0; y < size.height(); ++y) {
        uint8_t* d = out.scanLine(y);
        const size_t row = size_t(y) * size_t(size.width());
        for (int x = 0; x < size.width(); ++x, d += 3) {
            d[0] = scaled.r[row + size_t(x)];
            d[1] = scaled.g[row + size_t(x)];
            d[2] = scaled.b[row + size_t(x)];
        }
    }
    return out;
}

QImage ScaleSnapshotToView(const QImage& snapshot, double factor, QString* why) {
    const std::optional<QSize> size = scaledStillSize(snapshot.size(), factor);
    if (!size) {
        if (why)
            *why = snapshot.isNull() ? QStringLiteral("there is no picture to scale")
                                     : QStringLiteral("the scaled picture would be too large");
        return {};
    }
    return scaleBicubic(snapshot, *size, why);
}

std::optional<QRect> viewImagePlacement(QSize picture, QSize panel) {
    if (picture.isEmpty() || panel.isEmpty())
        return std::nullopt;
    long long w = picture.width();
    long long h = picture.height();
    if (w > panel.width() || h > panel.height()) {
        // Scaled by the larger ratio; the side it governs fills the panel.
        const long double rw = (long double)w / panel.width();
        const long double rh = (long double)h / panel.height();
        // An 800x600 picture in a 400x400 panel: rw 2 beats rh 1.5, so h becomes 300 and w becomes
        // 400, placed at (0, 50).
        if (rw >= rh) {
            h = (long long)((long double)h / rw);
            w = panel.width();
        } else {
            w = (long long)((long double)w / rh);
            h = panel.height();
        }
        // A very thin picture whose short side truncates to 0 (10000x1 in 100x100 gives 0.01) is
        // kept at 1 pixel.
        w = std::max(1LL, w);
        h = std::max(1LL, h);
    }
    return QRect(int((panel.width() - w) / 2), int((panel.height() - h) / 2), int(w), int(h));
}

} // namespace library
