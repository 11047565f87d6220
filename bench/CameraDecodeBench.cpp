// Camera frame decoding against the bare libraries it builds on:
//   MJPEG 1600x1200 through FrameDecoder vs tjDecompress2 on the same frames
//     (target: FrameDecoder within 1.1x of the bare call);
//   YUYV 1600x1200 to RGB24 vs libswscale (target: faster than libswscale).
// The frames are rendered and encoded here, so the run needs no files.

#include "camera/FrameDecoder.h"

#include "bench/RatioReport.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace camera;

namespace {

// Each benchmark cycles through the four frames with i % kFrames.
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kFrames = 4;

// A picture with the texture of a microscope view: smooth shading, fine
// lines and edges, different per frame.
QImage renderPicture(int frame) {
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            // The rings come from the sine of the distance to a centre that moves 7 pixels right
            // per frame. Grid lines are 2 pixels wide every 40 pixels: x = 40 and 41 for frame 0,
            // x = 39 and 40 for frame 1.
            const double r = std::hypot(x - 800.0 - frame * 7, y - 600.0);
            const bool line = (x + frame) % 40 < 2 || y % 40 < 2;
            const int base = int(128 + 90 * std::sin(r / 37.0));
            row[3 * x] = uint8_t(line ? 20 : base);
            // Green drifts with x and wraps through & 0xFF: base 218 at x = 1599 gives 341 & 255 =
            // 85.
            row[3 * x + 1] = uint8_t(line ? 20 : (base + x / 13) & 0xFF);
            // Blue stays within 91..188 (200 - 109 up to 200 - 19 + 7), so it never wraps.
            row[3 * x + 2] = uint8_t(line ? 20 : (200 - base / 2 + ((x ^ y) & 7)));
        }
    }
    return img;
}

std::vector<uint8_t> encode(const QImage& img) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // The JPEG uses 4:2:2 chroma subsampling at quality 85; the row pitch is taken from the image.
    tjCompress2(h, img.constBits(), img.width(), int(img.bytesPerLine()), img.height(), TJPF_RGB,
                &buf, &size, TJSAMP_422, 85, 0);
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}

std::vector<uint8_t> toYuyv(const QImage& img) {
    // Two bytes per pixel: 1600 * 2 * 1200 = 3,840,000 bytes per frame.
    std::vector<uint8_t> out(size_t(kWidth) * 2 * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* s = img.constScanLine(y);
        uint8_t* d = out.data() + size_t(y) * kWidth * 2;
        for (int x = 0; x < kWidth; x += 2) {
            auto luma = [&](int i) {
                // Integer BT.601 studio-range luma: white gives 16 + 220 * 255 / 256 = 235.
                return uint8_t(16 + (66 * s[3 * i] + 129 * s[3 * i + 1] + 25 * s[3 * i + 2]) / 256);
            };
            const int r = s[3 * x], g = s[3 * x + 1], b = s[3 * x + 2];
            d[2 * x] = luma(x);
            // Both pixels of a pair share chroma computed from the even pixel only.
            d[2 * x + 1] = uint8_t(128 + (-38 * r - 74 * g + 112 * b) / 256);
            d[2 * x + 2] = luma(x + 1);
            d[2 * x + 3] = uint8_t(128 + (112 * r - 94 * g - 18 * b) / 256);
        }
    }
    return out;
}

struct Frames {
    std::vector<std::vector<uint8_t>> jpeg;
    std::vector<std::vector<uint8_t>> yuyv;
    Frames() {
        for (int i = 0; i < kFrames; ++i) {
            const QImage img = renderPicture(i);
            jpeg.push_back(encode(img));
            yuyv.push_back(toYuyv(img));
        }
    }
};

const Frames& frames() {
    // The frames are built once, by the first benchmark's call before its timed loop, so rendering
    // and encoding are never timed.
    static const Frames f;
    return f;
}

RawFrame rawFrame(uint32_t code, const std::vector<uint8_t>& bytes) {
    RawFrame f;
    f.fourcc = code;
    f.width = kWidth;
    f.height = kHeight;
    // A YUYV row is 3200 bytes; MJPEG frames pass 0.
    f.bytesPerLine = code == kFourccYuyv ? kWidth * 2 : 0;
    f.bytes = bytes;
    return f;
}

void BM_Mjpeg_FrameDecoder(benchmark::State& state) {
    const Frames& f = frames();
    FrameDecoder decoder;
    QImage out;
    size_t i = 0;
    for (auto _ : state) {
        // rawFrame is built inside the timed loop, so its cost counts against FrameDecoder.
        if (!decoder.decode(rawFrame(kFourccMjpg, f.jpeg[i++ % kFrames]), out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_Mjpeg_FrameDecoder)->Unit(benchmark::kMillisecond);

void BM_Mjpeg_BareTjDecompress2(benchmark::State& state) {
    const Frames& f = frames();
    tjhandle h = tjInitDecompress();
    // The output buffer is allocated once, outside the loop: 1600 * 3 * 1200 = 5,760,000 bytes,
    // with a pitch of kWidth * 3.
    std::vector<uint8_t> out(size_t(kWidth) * 3 * kHeight);
    size_t i = 0;
    for (auto _ : state) {
        const auto& jpeg = f.jpeg[i++ % kFrames];
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), out.data(), kWidth, kWidth * 3, kHeight,
                          TJPF_RGB, 0) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
}
BENCHMARK(BM_Mjpeg_BareTjDecompress2)->Unit(benchmark::kMillisecond);

void BM_Yuyv_FrameDecoder(benchmark::State& state) {
    const Frames& f = frames();
    FrameDecoder decoder;
    QImage out;
    size_t i = 0;
    for (auto _ : state) {
        decoder.decode(rawFrame(kFourccYuyv, f.yuyv[i++ % kFrames]), out);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_Yuyv_FrameDecoder)->Unit(benchmark::kMillisecond);

void BM_Yuyv_Libswscale(benchmark::State& state) {
    const Frames& f = frames();
    // Input and output are the same size, and SWS_POINT is set, so the run measures the format
    // conversion alone.
    SwsContext* ctx = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight,
                                     AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(size_t(kWidth) * 3 * kHeight);
    size_t i = 0;
    for (auto _ : state) {
        const uint8_t* src[1] = {f.yuyv[i++ % kFrames].data()};
        const int srcStride[1] = {kWidth * 2};
        uint8_t* dst[1] = {out.data()};
        const int dstStride[1] = {kWidth * 3};
        sws_scale(ctx, src, srcStride, 0, kHeight, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(ctx);
}
BENCHMARK(BM_Yuyv_Libswscale)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter))
        return 1;
    const bench::Ratio ratios[] = {
        {"MJPEG 1600x1200: FrameDecoder / tjDecompress2", "BM_Mjpeg_FrameDecoder",
         "BM_Mjpeg_BareTjDecompress2", 1.10},
        {"YUYV 1600x1200: FrameDecoder / libswscale", "BM_Yuyv_FrameDecoder", "BM_Yuyv_Libswscale",
         1.00},
    };
    return bench::reportRatios(reporter, ratios) ? 0 : 2;
}
