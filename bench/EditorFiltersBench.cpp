// The still filters against OpenCV on a 2592x1944 24-bit picture, in the
// same run. Each filter is matched by the OpenCV calls that make the same
// picture from the same input: a 24-bit result, and for the neighbourhood
// filters a wrapped border.
//   grey:        cvtColor RGB2GRAY, then GRAY2RGB
//   complement:  LUT with the |255 - p - c| table (and bitwise_not for p = 0)
//   binary:      cvtColor RGB2GRAY, threshold, GRAY2RGB
//   edge, high-pass: cvtColor RGB2GRAY, copyMakeBorder BORDER_WRAP,
//                filter2D on the bordered picture, GRAY2RGB. (filter2D itself
//                refuses BORDER_WRAP; the wrapped border made first is
//                OpenCV's own way to it.)
// The single calls alone (cvtColor to one channel, threshold on the three
// channels, filter2D on the grey picture) are timed too, for reference:
// they do less work than a filter of the program.
// Target: every filter at most 1.0x its OpenCV counterpart, wall clock
// (both sides spread the rows over the cores). Outputs are allocated once,
// outside the timed loops, on both sides.

#include "editor/Filters.h"

#include "bench/RatioReport.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <cmath>

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;

// A microscope-like still: smooth shading, fine lines, sensor noise.
QImage renderStill() {
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double r = std::hypot(x - 1296.0, y - 972.0);
            const bool line = x % 64 < 2 || y % 64 < 2;
            const int base = int(128 + 90 * std::sin(r / 41.0)) + int(noise >> 29);
            row[3 * x] = uint8_t(line ? 30 : base);
            row[3 * x + 1] = uint8_t(line ? 30 : (base + x / 11) & 0xFF);
            row[3 * x + 2] = uint8_t(line ? 30 : 220 - base / 2);
        }
    }
    return img;
}

const QImage& still() {
    static const QImage img = renderStill();
    return img;
}

cv::Mat stillMat() {
    const QImage& img = still();
    return cv::Mat(kHeight, kWidth, CV_8UC3, const_cast<uchar*>(img.constBits()),
                   size_t(img.bytesPerLine()));
}

void runOurs(benchmark::State& state, editor::ProcMode mode, int p) {
    QImage out(kWidth, kHeight, QImage::Format_RGB888);
    editor::runFilter(still(), mode, p, out); // warm the pages once
    for (auto _ : state) {
        editor::runFilter(still(), mode, p, out);
        benchmark::DoNotOptimize(out.constBits());
    }
}

void BM_Ours_Grey(benchmark::State& s) {
    runOurs(s, editor::ProcMode::Grey, 0);
}
void BM_Ours_Complement(benchmark::State& s) {
    runOurs(s, editor::ProcMode::Complement, 100);
}
void BM_Ours_Binary(benchmark::State& s) {
    runOurs(s, editor::ProcMode::Binary, 127);
}
void BM_Ours_Edge(benchmark::State& s) {
    runOurs(s, editor::ProcMode::Edge, 0);
}
void BM_Ours_HighPass(benchmark::State& s) {
    runOurs(s, editor::ProcMode::HighPass, 0);
}

void BM_OpenCV_Grey(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat grey(kHeight, kWidth, CV_8UC1), out(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY);
        cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCV_Complement(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat table(1, 256, CV_8UC1), out(kHeight, kWidth, CV_8UC3);
    for (int c = 0; c < 256; ++c)
        table.at<uchar>(c) = uchar(std::abs(255 - 100 - c));
    for (auto _ : state) {
        cv::LUT(src, table, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCV_Binary(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat grey(kHeight, kWidth, CV_8UC1), bin(kHeight, kWidth, CV_8UC1),
        out(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY);
        cv::threshold(grey, bin, 127, 255, cv::THRESH_BINARY);
        cv::cvtColor(bin, out, cv::COLOR_GRAY2RGB);
        benchmark::DoNotOptimize(out.data);
    }
}

void openCvStencil(benchmark::State& state, float centre) {
    const cv::Mat src = stillMat();
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, centre, -1, -1, -1, -1);
    cv::Mat grey(kHeight, kWidth, CV_8UC1), bordered(kHeight + 2, kWidth + 2, CV_8UC1),
        filtered(kHeight, kWidth, CV_8UC1), out(kHeight, kWidth, CV_8UC3);
    const cv::Rect inner(1, 1, kWidth, kHeight);
    for (auto _ : state) {
        cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY);
        cv::copyMakeBorder(grey, bordered, 1, 1, 1, 1, cv::BORDER_WRAP);
        // The inner window reads its border from the wrapped frame around it.
        cv::filter2D(bordered(inner), filtered, CV_8U, kernel, cv::Point(-1, -1), 0,
                     cv::BORDER_DEFAULT);
        cv::cvtColor(filtered, out, cv::COLOR_GRAY2RGB);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCV_Edge(benchmark::State& s) {
    openCvStencil(s, 8);
}
void BM_OpenCV_HighPass(benchmark::State& s) {
    openCvStencil(s, 9);
}

// --- the single OpenCV calls, for reference ---

void BM_OpenCVCall_CvtColorToGrey(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat grey(kHeight, kWidth, CV_8UC1);
    for (auto _ : state) {
        cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
}

void BM_OpenCVCall_BitwiseNot(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat out(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::bitwise_not(src, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCVCall_ThresholdRgb(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat out(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::threshold(src, out, 127, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_OpenCVCall_Filter2DGrey(benchmark::State& state) {
    const cv::Mat src = stillMat();
    cv::Mat grey(kHeight, kWidth, CV_8UC1), bordered, out(kHeight, kWidth, CV_8UC1);
    cv::cvtColor(src, grey, cv::COLOR_RGB2GRAY);
    cv::copyMakeBorder(grey, bordered, 1, 1, 1, 1, cv::BORDER_WRAP);
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    for (auto _ : state) {
        cv::filter2D(bordered(cv::Rect(1, 1, kWidth, kHeight)), out, CV_8U, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_Ours_ComplementAtZero(benchmark::State& s) {
    runOurs(s, editor::ProcMode::Complement, 0);
}

#define KQ_FILTER_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()
KQ_FILTER_BENCH(BM_Ours_Grey);
KQ_FILTER_BENCH(BM_OpenCV_Grey);
KQ_FILTER_BENCH(BM_Ours_Complement);
KQ_FILTER_BENCH(BM_OpenCV_Complement);
KQ_FILTER_BENCH(BM_Ours_Binary);
KQ_FILTER_BENCH(BM_OpenCV_Binary);
KQ_FILTER_BENCH(BM_Ours_Edge);
KQ_FILTER_BENCH(BM_OpenCV_Edge);
KQ_FILTER_BENCH(BM_Ours_HighPass);
KQ_FILTER_BENCH(BM_OpenCV_HighPass);
KQ_FILTER_BENCH(BM_Ours_ComplementAtZero);
KQ_FILTER_BENCH(BM_OpenCVCall_CvtColorToGrey);
KQ_FILTER_BENCH(BM_OpenCVCall_BitwiseNot);
KQ_FILTER_BENCH(BM_OpenCVCall_ThresholdRgb);
KQ_FILTER_BENCH(BM_OpenCVCall_Filter2DGrey);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter))
        return 1;
    using C = bench::Ratio;
    const bench::Ratio ratios[] = {
        {"grey 2592x1944: ours / cvtColor to grey and back to RGB", "BM_Ours_Grey",
         "BM_OpenCV_Grey", 1.0, C::WallClock},
        {"complement p=100: ours / LUT", "BM_Ours_Complement", "BM_OpenCV_Complement", 1.0,
         C::WallClock},
        {"binary p=127: ours / cvtColor, threshold, back to RGB", "BM_Ours_Binary",
         "BM_OpenCV_Binary", 1.0, C::WallClock},
        {"edge: ours / cvtColor, wrap border, filter2D, back to RGB", "BM_Ours_Edge",
         "BM_OpenCV_Edge", 1.0, C::WallClock},
        {"high-pass: ours / cvtColor, wrap border, filter2D, back", "BM_Ours_HighPass",
         "BM_OpenCV_HighPass", 1.0, C::WallClock},
    };
    const bool met = bench::reportRatios(reporter, ratios);
    // The single calls do less than a filter; printed for reference only.
    const bench::Ratio reference[] = {
        {"(ref) grey, RGB out / cvtColor to one grey channel", "BM_Ours_Grey",
         "BM_OpenCVCall_CvtColorToGrey", 1.0, C::WallClock},
        {"(ref) complement p=0 / bitwise_not", "BM_Ours_ComplementAtZero",
         "BM_OpenCVCall_BitwiseNot", 1.0, C::WallClock},
        {"(ref) binary on grey / threshold on the RGB channels", "BM_Ours_Binary",
         "BM_OpenCVCall_ThresholdRgb", 1.0, C::WallClock},
        {"(ref) edge from RGB / filter2D on a ready grey picture", "BM_Ours_Edge",
         "BM_OpenCVCall_Filter2DGrey", 1.0, C::WallClock},
    };
    std::printf("\nFor reference, against single OpenCV calls that do part of the work:");
    bench::reportRatios(reporter, reference);
    return met ? 0 : 2;
}
