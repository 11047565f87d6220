// The whole live path per frame at the Normal window size: decode on the
// capture thread, the newest-frame hand-off, and painting with the flip into
// the 400x300 view. Ours decodes only what the view shows (a DCT-scaled
// MJPEG decode, YUYV averaged straight down to the view while it is
// converted, the frame's bytes kept for stills); the peer is the same path
// with a full-size decode and Qt scaling the picture down while it paints.
//   MJPEG 1600x1200 and YUYV 2592x1944, frames of the virtual microscope,
//     as delivered, in the start orientation and turned by half a turn
//     (target: at most 0.35 of the peer);
//   MJPEG 1600x1200 of a heavily textured picture, where reading the
//     compressed data costs the same at any scale (target: at most 0.75).
// The frames are rendered and encoded here, so the run needs no files.

#include "camera/CameraBackend.h"
#include "camera/FrameDecoder.h"
#include "camera/LatestFrame.h"
#include "camera/LiveDecoder.h"
#include "camera/VideoView.h"
#include "camera/virtual/FrameEncoder.h"
#include "camera/virtual/SlideRenderer.h"

#include "bench/RatioReport.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace camera;

namespace {

constexpr QSize kNormalView(400, 300);
constexpr int kFrames = 4;

struct EncodedFrame {
    std::vector<uint8_t> bytes;
    int bytesPerLine = 0;
};

// Microscope views at a few magnifications, so frames differ as they do
// while the user works.
std::vector<EncodedFrame> microscopeFrames(uint32_t code, int width, int height) {
    std::vector<EncodedFrame> out;
    virt::SlideRenderer renderer;
    virt::FrameEncoder encoder;
    for (int i = 0; i < kFrames; ++i) {
        virt::SensorSettings s;
        s.zoom = 150 + 120 * i;
        QImage picture;
        renderer.render(s, width, height, picture);
        EncodedFrame f;
        const auto bytes = encoder.encode(picture, code, f.bytesPerLine);
        f.bytes.assign(bytes.begin(), bytes.end());
        out.push_back(std::move(f));
    }
    return out;
}

// Smooth shading, fine lines and per-pixel noise: most of such a frame's
// decode is reading its compressed data, which no scale saves.
std::vector<EncodedFrame> texturedFrames() {
    std::vector<EncodedFrame> out;
    virt::FrameEncoder encoder;
    for (int i = 0; i < kFrames; ++i) {
        QImage img(1600, 1200, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y) {
            uint8_t* row = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                const double r = std::hypot(x - 800.0 - i * 7, y - 600.0);
                const bool line = (x + i) % 40 < 2 || y % 40 < 2;
                const int base = int(128 + 90 * std::sin(r / 37.0));
                row[3 * x] = uint8_t(line ? 20 : base);
                row[3 * x + 1] = uint8_t(line ? 20 : (base + x / 13) & 0xFF);
                row[3 * x + 2] = uint8_t(line ? 20 : (200 - base / 2 + ((x ^ y) & 7)));
            }
        }
        EncodedFrame f;
        const auto bytes = encoder.encode(img, kFourccMjpg, f.bytesPerLine);
        f.bytes.assign(bytes.begin(), bytes.end());
        out.push_back(std::move(f));
    }
    return out;
}

struct Input {
    uint32_t code;
    int width, height;
    std::vector<EncodedFrame> frames;
};

const Input& mjpeg() {
    static const Input in{kFourccMjpg, 1600, 1200, microscopeFrames(kFourccMjpg, 1600, 1200)};
    return in;
}
const Input& yuyv() {
    static const Input in{kFourccYuyv, 2592, 1944, microscopeFrames(kFourccYuyv, 2592, 1944)};
    return in;
}
const Input& textured() {
    static const Input in{kFourccMjpg, 1600, 1200, texturedFrames()};
    return in;
}

RawFrame rawFrame(const Input& in, size_t i) {
    const EncodedFrame& f = in.frames[i % in.frames.size()];
    RawFrame raw;
    raw.fourcc = in.code;
    raw.width = in.width;
    raw.height = in.height;
    raw.bytesPerLine = f.bytesPerLine;
    raw.bytes = f.bytes;
    raw.sequence = i;
    return raw;
}

// The view's side: take the newest frame and paint it as VideoView does,
// with the component's (empty) drawing and top layers.
struct ViewSide {
    QImage target{kNormalView, QImage::Format_ARGB32_Premultiplied};
    PictureLayer still{false, true}, drawing{true}, top{true};
    ViewLayer* layers[3] = {&still, &drawing, &top};
    ViewSide() {
        drawing.setVisible(true);
        top.setVisible(true);
    }
    void show(LatestFrame& frames, int flipMode) {
        frames.publish();
        frames.take();
        QPainter p(&target);
        const FrameSlot& slot = frames.currentSlot();
        paintVideoFrame(p, target.rect(), slot.picture, remainingFlip(slot, flipMode), layers);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
};

void liveReduced(benchmark::State& state, const Input& (*input)(), int flipMode) {
    const Input& in = input();
    LiveDecoder live;
    LatestFrame frames;
    ViewSide view;
    size_t i = 0;
    for (auto _ : state) {
        if (!live.decodeInto(rawFrame(in, i++), {kNormalView, flipMode}, frames.writeSlot()))
            state.SkipWithError("decode failed");
        view.show(frames, flipMode);
    }
    if (frames.currentSlot().full)
        state.SkipWithError("the view's size did not reduce the decode");
}

void liveFullSize(benchmark::State& state, const Input& (*input)(), int flipMode) {
    const Input& in = input();
    FrameDecoder decoder;
    LatestFrame frames;
    ViewSide view;
    size_t i = 0;
    for (auto _ : state) {
        if (!decoder.decode(rawFrame(in, i++), frames.writeBuffer()))
            state.SkipWithError("decode failed");
        view.show(frames, flipMode);
    }
}

// Qt may scale large pictures on its worker threads: count the CPU time of
// every thread of the process.
#define LIVE_BENCH(name, fn, input, flip)                                                          \
    BENCHMARK_CAPTURE(fn, name, input, flip)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()

LIVE_BENCH(Mjpeg1600_AsDelivered, liveReduced, mjpeg, 3);
LIVE_BENCH(Mjpeg1600_AsDelivered, liveFullSize, mjpeg, 3);
LIVE_BENCH(Mjpeg1600_HalfTurn, liveReduced, mjpeg, 1);
LIVE_BENCH(Mjpeg1600_HalfTurn, liveFullSize, mjpeg, 1);
LIVE_BENCH(Yuyv2592_AsDelivered, liveReduced, yuyv, 3);
LIVE_BENCH(Yuyv2592_AsDelivered, liveFullSize, yuyv, 3);
LIVE_BENCH(Yuyv2592_HalfTurn, liveReduced, yuyv, 1);
LIVE_BENCH(Yuyv2592_HalfTurn, liveFullSize, yuyv, 1);
LIVE_BENCH(MjpegTextured1600_AsDelivered, liveReduced, textured, 3);
LIVE_BENCH(MjpegTextured1600_AsDelivered, liveFullSize, textured, 3);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter))
        return 1;
    const bench::Ratio ratios[] = {
        {"Live MJPEG 1600x1200 -> 400x300: ours / full decode + paint",
         "liveReduced/Mjpeg1600_AsDelivered", "liveFullSize/Mjpeg1600_AsDelivered", 0.35},
        {"  the same, turned by half a turn", "liveReduced/Mjpeg1600_HalfTurn",
         "liveFullSize/Mjpeg1600_HalfTurn", 0.35},
        {"Live YUYV 2592x1944 -> 400x300: ours / full decode + paint",
         "liveReduced/Yuyv2592_AsDelivered", "liveFullSize/Yuyv2592_AsDelivered", 0.35},
        {"  the same, turned by half a turn", "liveReduced/Yuyv2592_HalfTurn",
         "liveFullSize/Yuyv2592_HalfTurn", 0.35},
        {"Live MJPEG 1600x1200, heavily textured: ours / full decode + paint",
         "liveReduced/MjpegTextured1600_AsDelivered", "liveFullSize/MjpegTextured1600_AsDelivered",
         0.75},
    };
    const bool allMet = bench::reportRatios(reporter, ratios);
    for (const char* name :
         {"liveReduced/Mjpeg1600_AsDelivered", "liveFullSize/Mjpeg1600_AsDelivered",
          "liveReduced/Yuyv2592_AsDelivered", "liveFullSize/Yuyv2592_AsDelivered"}) {
        const double s = reporter.seconds(name);
        if (s > 0)
            std::printf("%-62s %.3f ms per frame, %.0f%% of a core at 30 fps\n", name, s * 1e3,
                        s * 30 * 100);
    }
    return allMet ? 0 : 2;
}
