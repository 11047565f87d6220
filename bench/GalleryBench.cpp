// The gallery's first page of a folder of 10,000 stills of 1600x1200:
//   the gallery in the main window (listing and thumbnails on its worker
//   threads, JPEG decoded at an eighth through libjpeg-turbo's DCT
//   scaling) against the straightforward way on the window's thread: list
//   and check every file, then decode each of the page's five stills fully
//   with tjDecompress2 and scale it down (target: at least 5 times faster,
//   by the wall clock, which is what the user waits for);
//   one thumbnail: DCT-scaled decode against full decode and scaling.
// A peer done well as well: Qt's own QImageReader with setScaledSize, which
// decodes a JPEG at a reduced DCT scale too, listing the same way and
// decoding the page on as many threads as the gallery's loader uses; and
// one thumbnail through it. Both ratios are reported.
// While the gallery loads, a 1 ms heartbeat on the window's thread measures
// its longest stall (counter "ui_stall_ms"; "idle_stall_ms" is the same
// heartbeat on an idle window, the machine's own share; the straightforward
// way stalls the window for all of its time, "ui_stall_ms" of the peer).
//
// The stills are generated once into a cache folder (about 4.6 GB) and kept:
// $KQ_GALLERY_BENCH_DIR, or gallery-10k in the build folder.

#include "app/MainForm.h"
#include "app/ProgramState.h"
#include "app/parts/GalleryPart.h"
#include "library/GalleryListing.h"
#include "library/GalleryPictures.h"
#include "library/ImageSignature.h"
#include "library/Thumbnail.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include "bench/RatioReport.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kStills = 10000;
constexpr int kDistinct = 100; // pictures encoded; the files cycle through them
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

QString cacheFolder() {
    const QString own = qEnvironmentVariable("KQ_GALLERY_BENCH_DIR");
    return own.isEmpty() ? QStringLiteral(KQ_BENCH_CACHE_DIR) : own;
}

QString stillName(int i) {
    return QStringLiteral("Jpg_20260101_%1.jpg").arg(i + 1, 5, 10, QChar('0'));
}

// A picture with the texture of a microscope view: smooth shading, a grid,
// edges and a little sensor noise; each one different.
QImage renderStill(int n) {
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    std::mt19937 noise(uint32_t(n) * 7919u + 1u);
    const double cx = 800.0 + 37.0 * n, cy = 600.0 - 11.0 * n;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            const bool line = (x + n * 3) % 64 < 2 || (y + n) % 64 < 2;
            const int base = int(128 + 90 * std::sin(r / (31.0 + n % 17)));
            const int jitter = int(noise() % 7) - 3;
            auto px = [&](int v) { return uint8_t(std::clamp(v + jitter, 0, 255)); };
            row[3 * x] = px(line ? 30 : base);
            row[3 * x + 1] = px(line ? 30 : (base + x / 13 + n) & 0xFF);
            row[3 * x + 2] = px(line ? 30 : 200 - base / 2);
        }
    }
    return img;
}

QByteArray encode(const QImage& img) {
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(h, img.constBits(), img.width(), int(img.bytesPerLine()), img.height(), TJPF_RGB,
                &buf, &size, TJSAMP_420, 90, 0);
    QByteArray out(reinterpret_cast<const char*>(buf), qsizetype(size));
    tjFree(buf);
    tjDestroy(h);
    return out;
}

// Makes the folder unless a complete one is there.
bool prepareStills(const QString& folder) {
    const QString marker = folder + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return true;
    std::fprintf(stderr, "Generating %d stills of %dx%d in %s (once)...\n", kStills, kWidth,
                 kHeight, qPrintable(folder));
    if (!QDir().mkpath(folder))
        return false;
    std::vector<QByteArray> encoded(kDistinct);
    {
        std::vector<std::thread> workers;
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int n = int(t); n < kDistinct; n += int(threads))
                    encoded[size_t(n)] = encode(renderStill(n));
            });
        for (auto& w : workers)
            w.join();
    }
    for (int i = 0; i < kStills; ++i) {
        QFile f(folder + QLatin1Char('/') + stillName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(encoded[size_t(i % kDistinct)]) < 0)
            return false;
    }
    QFile done(marker);
    return done.open(QIODevice::WriteOnly);
}

QApplication& application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gallery_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A user of its own, so the window's settings and folders stay out of the
// real profile.
struct BenchUser {
    QTemporaryDir dir;
    BenchUser() {
        qputenv("HOME", dir.filePath("home").toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        QDir().mkpath(dir.filePath("home"));
        platform::setMessageBoxHandler([](const QString&, const QString&, platform::MsgButtons,
                                          platform::MsgIcon) { return platform::MsgResult::Ok; });
    }
};

// The longest gap between ticks of a 1 ms timer on this thread.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 stop() {
        timer_.stop();
        return std::max(longest_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

bool pageShown(app::GalleryPart& part) {
    for (int s = 0; s < app::GalleryTabPage::kSlots; ++s)
        if (!part.page(1)->slotHasPicture(s))
            return false;
    return true;
}

void BM_GalleryFirstPage(benchmark::State& state) {
    application();
    const QString stills = cacheFolder();
    if (!prepareStills(stills)) {
        state.SkipWithError("the stills could not be written");
        return;
    }
    BenchUser user;
    platform::SystemClock clock;
    qint64 worstStall = 0;
    qint64 worstIdleStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new window each time: nothing of the last run is cached.
        app::ProgramState programState;
        app::TMainForm::PartList parts;
        auto owned = std::make_unique<app::GalleryPart>();
        app::GalleryPart& part = *owned;
        parts.push_back(std::move(owned));
        auto form = std::make_unique<app::TMainForm>(programState, std::move(parts), clock);
        form->FormCreate();
        while (!part.settled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The same heartbeat with nothing to do: what the machine's own load
        // costs the thread, for comparison.
        Heartbeat heartbeat;
        heartbeat.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        worstIdleStall = std::max(worstIdleStall, heartbeat.stop());
        heartbeat.start();
        state.ResumeTiming();

        programState.settings().CurJpgPath = stills;
        part.FileList(1);
        while (!pageShown(part))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

        state.PauseTiming();
        worstStall = std::max(worstStall, heartbeat.stop());
        if (part.page(1)->slotPath(0) != stills + QLatin1Char('/') + stillName(0))
            state.SkipWithError("the first page shows the wrong files");
        form->close();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["ui_stall_ms"] = double(worstStall);
    state.counters["idle_stall_ms"] = double(worstIdleStall);
}
BENCHMARK(BM_GalleryFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// The straightforward gallery, all on the window's thread.
void BM_FullDecodeFirstPage(benchmark::State& state) {
    application();
    const QString stills = cacheFolder();
    if (!prepareStills(stills)) {
        state.SkipWithError("the stills could not be written");
        return;
    }
    tjhandle h = tjInitDecompress();
    QImage full(kWidth, kHeight, QImage::Format_RGB888);
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        const QStringList files = library::FindFiles(stills, library::LibraryKind::Jpg);
        for (int i = 0; i < 5 && i < files.size(); ++i) {
            const std::optional<QByteArray> bytes =
                library::readRegularFile(files[i], library::kMaxStillFileBytes);
            if (!bytes)
                continue;
            tjDecompress2(h, reinterpret_cast<const unsigned char*>(bytes->constData()),
                          static_cast<unsigned long>(bytes->size()), full.bits(), kWidth,
                          int(full.bytesPerLine()), kHeight, TJPF_RGB, 0);
            QImage thumb =
                full.scaled(library::kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(thumb);
        }
        // The window waits for all of it.
        longest = std::max(longest, took.elapsed());
    }
    tjDestroy(h);
    state.counters["ui_stall_ms"] = double(longest);
}
BENCHMARK(BM_FullDecodeFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// As many threads as the gallery's loader takes by default.
int loaderThreads() {
    return std::max(2, QThread::idealThreadCount());
}

QImage qtThumbnail(const QString& path) {
    QImageReader reader(path);
    reader.setScaledSize(library::fitInto(reader.size(), library::kThumbnailBox));
    return reader.read();
}

// The peer done well: the same listing, then the page's five stills through
// QImageReader's reduced-scale decode, on the loader's number of threads.
// The window's thread waits for it, as a straightforward gallery would.
void BM_QtReaderFirstPage(benchmark::State& state) {
    application();
    const QString stills = cacheFolder();
    if (!prepareStills(stills)) {
        state.SkipWithError("the stills could not be written");
        return;
    }
    for (auto _ : state) {
        const QStringList files = library::FindFiles(stills, library::LibraryKind::Jpg);
        const QStringList page = files.mid(0, 5);
        std::vector<QImage> thumbs(size_t(page.size()));
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < loaderThreads(); ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < page.size(); i = next++)
                    thumbs[size_t(i)] = qtThumbnail(page[i]);
            });
        for (auto& w : workers)
            w.join();
        if (thumbs.empty() || thumbs[0].isNull())
            state.SkipWithError("QImageReader read nothing");
        benchmark::DoNotOptimize(thumbs);
    }
    state.counters["threads"] = loaderThreads();
}
BENCHMARK(BM_QtReaderFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// One still: the thumbnail path against decoding it all and scaling.
QByteArray oneStill() {
    static const QByteArray bytes = [] {
        prepareStills(cacheFolder());
        return library::readRegularFile(cacheFolder() + QLatin1Char('/') + stillName(0),
                                        library::kMaxStillFileBytes)
            .value_or(QByteArray());
    }();
    return bytes;
}

void BM_ThumbnailDecode(benchmark::State& state) {
    const QByteArray bytes = oneStill();
    for (auto _ : state) {
        const library::DecodeResult r = library::decodeJpeg(bytes, library::kThumbnailBox);
        QImage thumb = r.image.scaled(library::fitInto(r.image.size(), library::kThumbnailBox),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumb);
    }
}
BENCHMARK(BM_ThumbnailDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_QtReaderThumbnail(benchmark::State& state) {
    const QByteArray bytes = oneStill();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(library::fitInto(reader.size(), library::kThumbnailBox));
        QImage thumb = reader.read();
        benchmark::DoNotOptimize(thumb);
    }
}
BENCHMARK(BM_QtReaderThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FullDecodeAndScale(benchmark::State& state) {
    const QByteArray bytes = oneStill();
    tjhandle h = tjInitDecompress();
    QImage full(kWidth, kHeight, QImage::Format_RGB888);
    for (auto _ : state) {
        tjDecompress2(h, reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<unsigned long>(bytes.size()), full.bits(), kWidth,
                      int(full.bytesPerLine()), kHeight, TJPF_RGB, 0);
        QImage thumb =
            full.scaled(library::kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(thumb);
    }
    tjDestroy(h);
}
BENCHMARK(BM_FullDecodeAndScale)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::runBenchmarks(argc, argv, reporter))
        return 1;
    const bench::Ratio ratios[] = {
        {"Gallery first page, 10,000 stills / full decode and scale", "BM_GalleryFirstPage",
         "BM_FullDecodeFirstPage", 0.20, bench::Ratio::WallClock},
        {"One thumbnail, DCT-scaled decode / full decode and scale", "BM_ThumbnailDecode",
         "BM_FullDecodeAndScale", 0.60},
        {"Gallery first page / QImageReader at reduced scale, same threads", "BM_GalleryFirstPage",
         "BM_QtReaderFirstPage", 1.0, bench::Ratio::WallClock},
        {"One thumbnail, ours / QImageReader at reduced scale", "BM_ThumbnailDecode",
         "BM_QtReaderThumbnail", 1.0},
    };
    return bench::reportRatios(reporter, ratios) ? 0 : 2;
}
