// The live view's cost per frame, against plain Qt on the same input:
//   paint: a 1600x1200 frame flipped and scaled into the 400x300 view with
//     the drawing and top layers over it, vs a bare QPainter::drawImage of
//     the same frame into the same rectangle (target: within 2x: the mirror
//     leaves Qt's fastest scaling path and two layers are blended on top);
//   virtual microscope: one 1600x1200 MJPG frame rendered with its picture
//     controls and encoded, vs bare tjCompress2 of the same picture
//     (target: within 2.5x, the control pass costing at most about as much
//     as the encode again; and the frame must fit 30 fps on one core).

#include "camera/CameraBackend.h"
#include "camera/VideoView.h"
#include "camera/virtual/FrameEncoder.h"
#include "camera/virtual/SlideRenderer.h"

#include "bench/RatioReport.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <string>

using namespace camera;

namespace {

QImage frame1600() {
    virt::SlideRenderer r;
    QImage out;
    virt::SensorSettings s;
    s.zoom = 250;
    r.render(s, 1600, 1200, out);
    return out;
}

QImage overlay(int seed) {
    QImage img(400, 300, QImage::Format_RGB888);
    img.fill(Qt::white); // the transparent key
    QPainter p(&img);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    for (int i = 0; i < 8; ++i)
        p.drawLine(10 + 40 * i + seed, 20, 60 + 30 * i, 280 - seed);
    p.drawEllipse(150, 100, 100, 80);
    return img;
}

void BM_ViewPaint_Component(benchmark::State& state) {
    const QImage frame = frame1600();
    PictureLayer drawing(true), top(true), still(false, true);
    drawing.setPicture(overlay(0));
    top.setPicture(overlay(5));
    drawing.setVisible(true);
    top.setVisible(true);
    ViewLayer* layers[] = {&still, &drawing, &top};
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        paintVideoFrame(p, target.rect(), frame, 0, layers); // mirrored
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
// Qt may scale large pictures on its worker threads: count the CPU time of
// every thread of the process.
BENCHMARK(BM_ViewPaint_Component)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_ViewPaint_BareDrawImage(benchmark::State& state) {
    const QImage frame = frame1600();
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(target.rect()), frame);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ViewPaint_BareDrawImage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_VirtualFrame_RenderAndEncode(benchmark::State& state) {
    virt::SlideRenderer renderer;
    virt::FrameEncoder encoder;
    virt::SensorSettings s;
    s.brightness = 10;
    s.saturation = 60; // the colour pass runs too
    QImage picture;
    renderer.render(s, 1600, 1200, picture); // the optics are cached, as while streaming
    for (auto _ : state) {
        renderer.render(s, 1600, 1200, picture);
        int stride = 0;
        benchmark::DoNotOptimize(encoder.encode(picture, kFourccMjpg, stride).data());
    }
}
BENCHMARK(BM_VirtualFrame_RenderAndEncode)->Unit(benchmark::kMillisecond);

void BM_VirtualFrame_BareTjCompress2(benchmark::State& state) {
    const QImage picture = frame1600();
    tjhandle h = tjInitCompress();
    const unsigned long capacity = tjBufSize(1600, 1200, TJSAMP_422);
    unsigned char* buf = tjAlloc(int(capacity));
    for (auto _ : state) {
        unsigned long size = capacity;
        tjCompress2(h, picture.constBits(), 1600, int(picture.bytesPerLine()), 1200, TJPF_RGB, &buf,
                    &size, TJSAMP_422, 85, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(buf);
    }
    tjFree(buf);
    tjDestroy(h);
}
BENCHMARK(BM_VirtualFrame_BareTjCompress2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter))
        return 1;
    const bench::Ratio ratios[] = {
        {"View paint 1600x1200 -> 400x300: component / bare drawImage", "BM_ViewPaint_Component",
         "BM_ViewPaint_BareDrawImage", 2.0},
        {"Virtual frame 1600x1200 MJPG: render+encode / tjCompress2",
         "BM_VirtualFrame_RenderAndEncode", "BM_VirtualFrame_BareTjCompress2", 2.5},
    };
    bool allMet = bench::reportRatios(reporter, ratios);
    const double paint = reporter.seconds("BM_ViewPaint_Component");
    if (paint > 0)
        std::printf("%-62s %.3f ms\n", "View paint per frame", paint * 1e3);
    const double frame = reporter.seconds("BM_VirtualFrame_RenderAndEncode");
    if (frame > 0) {
        const bool fits = frame < 1.0 / 30;
        allMet = allMet && fits;
        std::printf("%-62s %.1f fps on one core (target >= 30: %s)\n",
                    "Virtual microscope 1600x1200 MJPG", 1.0 / frame, fits ? "met" : "NOT met");
    }
    return allMet ? 0 : 2;
}
