/*
 * Renders the virtual microscope's picture. drawSpecimen paints the grid, discs, squares and
 * micrometer scale at a given scale, and rebuildOptics then blurs that by the distance from best
 * focus and sharpens it by the sharpness setting. The result is cached under the size, zoom, focus
 * and sharpness it was made for. render maps each cached pixel through per-channel tone tables
 * built from the exposure, light and tone controls. When hue or saturation is off neutral, it also
 * applies a colour matrix folded into those tables. scratch_ is the one buffer every blur pass
 * borrows.
 */
#include "camera/virtual/SlideRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace camera::virt {

namespace {

const QColor kBackground(236, 232, 218);
const QColor kGridColour(168, 180, 204);
const QColor kInk(28, 28, 36);
const QColor kCircleFill(52, 78, 156);
const QColor kSquareFill(156, 58, 52);

// Narrows a long to int through the given range, so std::lround results can't wrap.
int clampInt(long v, int lo, int hi) {
    return int(std::clamp<long>(v, lo, hi));
}

// One horizontal then one vertical running-sum box pass over RGB888; the
// border rule is "repeat the edge pixel".
void boxBlur(QImage& img, int radius, std::vector<uint8_t>& scratch) {
    // A zero or negative radius leaves the picture unchanged.
    if (radius <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    // Pixels averaged per output: radius 2 averages 5.
    const int window = 2 * radius + 1;
    // Sized for the larger of one row of three-byte pixels or one column of single bytes, so both
    // passes fit.
    scratch.resize(size_t(std::max(w, h)) * 3);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        // The row is copied first because results overwrite it in place while the running sum
        // still needs the original values.
        std::copy(row, row + size_t(w) * 3, scratch.begin());
        for (int c = 0; c < 3; ++c) {
            long sum = 0;
            // The first window covers -radius..radius with indices clamped, so the left edge pixel
            // counts radius + 1 times.
            for (int k = -radius; k <= radius; ++k)
                sum += scratch[size_t(std::clamp(k, 0, w - 1)) * 3 + c];
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3 + c] = uint8_t(sum / window);
                // After writing x the window slides one pixel: the value at x - radius leaves and
                // x + radius + 1 enters, both clamped to repeat the edge.
                const int out = std::clamp(x - radius, 0, w - 1);
                const int in = std::clamp(x + radius + 1, 0, w - 1);
                sum += long(scratch[size_t(in) * 3 + c]) - long(scratch[size_t(out) * 3 + c]);
            }
        }
    }
    // Columns are walked by bytesPerLine, since QImage rows can be padded beyond width * 3.
    const qsizetype stride = img.bytesPerLine();
    uint8_t* base = img.bits();
    for (int x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
            uint8_t* col = base + size_t(x) * 3 + c;
            for (int y = 0; y < h; ++y)
                scratch[size_t(y)] = col[y * stride];
            long sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += scratch[size_t(std::clamp(k, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                col[y * stride] = uint8_t(sum / window);
                const int out = std::clamp(y - radius, 0, h - 1);
                const int in = std::clamp(y + radius + 1, 0, h - 1);
                sum += long(scratch[size_t(in)]) - long(scratch[size_t(out)]);
            }
        }
    }
}

// Unsharp mask with a 1-pixel box; a negative amount softens instead.
void sharpen(QImage& img, double amount, std::vector<uint8_t>& scratch) {
    if (amount == 0.0)
        return;
    // The blurred copy is the reference, so img must be left as it was until the loop below.
    QImage soft = img.copy();
    boxBlur(soft, 1, scratch);
    // Amount in 1/256 steps: 1.2 becomes 307 and -0.9 becomes -230.
    const int fixed = int(std::lround(amount * 256));
    for (int y = 0; y < img.height(); ++y) {
        uint8_t* row = img.scanLine(y);
        const uint8_t* s = soft.constScanLine(y);
        for (int i = 0; i < img.width() * 3; ++i) {
            // Each byte moves away from its blurred value by the scaled difference, and the result
            // is clamped to 0..255.
            const int v = row[i] + ((row[i] - s[i]) * fixed) / 256;
            row[i] = uint8_t(std::clamp(v, 0, 255));
        }
    }
}

struct ColourMatrix {
    std::array<int, 9> m{}; // fixed point, 1.0 = 1024
};

// A hue rotation followed by a saturation matrix that blends each channel toward luma. saturation
// 50 gives sat 1 and keeps colour; 0 gives sat 0, so every row becomes the luma weights and the
// picture turns grey. Hue 0 gives a hue matrix close to identity.
ColourMatrix hueSaturationMatrix(int hueDegrees, int saturation) {
    const double a = hueDegrees * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double hue[9] = {0.299 + 0.701 * c + 0.168 * s, 0.587 - 0.587 * c + 0.330 * s,
                           0.114 - 0.114 * c - 0.497 * s, 0.299 - 0.299 * c - 0.328 * s,
                           0.587 + 0.413 * c + 0.035 * s, 0.114 - 0.114 * c + 0.292 * s,
                           0.299 - 0.300 * c - 1.250 * s, 0.587 - 0.588 * c + 1.050 * s,
                           0.114 + 0.886 * c + 0.203 * s};
    const double sat = saturation / 50.0;
    const double luma[3] = {0.299, 0.587, 0.114};
    double satM[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            satM[r * 3 + k] = (1.0 - sat) * luma[k] + (r == k ? sat : 0.0);
    ColourMatrix out;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            double v = 0;
            for (int j = 0; j < 3; ++j)
                v += satM[r * 3 + j] * hue[j * 3 + k];
            out.m[size_t(r * 3 + k)] = int(std::lround(v * 1024));
        }
    return out;
}

void buildLookUpTables(const SensorSettings& s, std::array<std::array<uint8_t, 256>, 3>& lut) {
    // Exposure relative to the reference; values under 1 count as 1. At the defaults of 156, 60
    // and gain 0, illumination is 1.0, and gain 100 alone triples it.
    const double exposure = std::max(1, s.exposure) / double(kReferenceExposure);
    const double led = std::clamp(s.ledLevel, 0, 100) / double(kReferenceLed);
    const double gain = 1.0 + std::clamp(s.gain, 0, 100) / 50.0;
    const double illumination = exposure * led * gain;
    // Setting the camera colder than the lamp makes it boost blue, and so on.
    const double shift = (s.whiteBalance - kSettledWhiteBalance) / 4000.0;
    const double channelGain[3] = {std::max(0.0, 1.0 + shift), 1.0, std::max(0.0, 1.0 - shift)};
    // gamma 100 gives power 1 (linear), and 200 gives power 0.5, which lifts mid-tones.
    const double gammaPower = 100.0 / std::clamp(s.gamma, 1, 1000);
    // backlight 0, 1 and 2 give lifts of -0.12, 0 and +0.12, weighted by (1 - x)^2 below so dark
    // tones move most.
    const double lift = (std::clamp(s.backlight, 0, 2) - 1) * 0.12;
    // contrast 50 gives a factor of 1.0; brightness 64 adds 0.5 of full scale.
    const double contrast = std::clamp(s.contrast, 0, 100) / 50.0;
    const double brightness = std::clamp(s.brightness, -64, 64) / 128.0;
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            // Clamped before pow so the curve only ever sees 0..1.
            double x = std::clamp(i / 255.0 * illumination * channelGain[c], 0.0, 1.0);
            x = std::pow(x, gammaPower);
            x += lift * (1.0 - x) * (1.0 - x);
            x = (x - 0.5) * contrast + 0.5 + brightness;
            lut[size_t(c)][size_t(i)] = uint8_t(clampInt(std::lround(x * 255.0), 0, 255));
        }
    }
}

// The colour matrix folded into the tone tables: per pixel nine look-ups
// and three adds instead of nine multiplies. mixed[out * 3 + in][v] is the
// share of input channel `in` at tone `v` in output channel `out`.
struct ColourTables {
    // Bias added to every three-term sum so a negative total still indexes the clamp table.
    static constexpr int kOffset = 2048;
    int mixed[9][256];
    // Entry k holds k - kOffset clamped to 0..255, covering sums from -2048 to 2303.
    uint8_t clamp[2 * kOffset + 256];
};

void buildColourTables(ColourMatrix cm, const std::array<std::array<uint8_t, 256>, 3>& lut,
                       ColourTables& t) {
    // Coefficients of at most 2.0 keep every sum of three shares inside the
    // clamp table: |sum| <= 3 * 2 * 255 < kOffset.
    for (int& c : cm.m)
        c = std::clamp(c, -2048, 2048);
    // The offset is added only to the input-0 share, so each output's sum of three shares carries
    // it exactly once.
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < 3; ++i)
            for (int v = 0; v < 256; ++v)
                t.mixed[o * 3 + i][v] =
                    (cm.m[size_t(o * 3 + i)] * lut[size_t(i)][size_t(v)]) / 1024 +
                    (i == 0 ? ColourTables::kOffset : 0);
    for (int k = 0; k < int(sizeof(t.clamp)); ++k)
        t.clamp[k] = uint8_t(std::clamp(k - ColourTables::kOffset, 0, 255));
}

} // namespace

// The field is 8 mm wide at magnification 1: 640 pixels at x1 gives 80 pixels per millimetre, and
// at x10 gives 800.
double pixelsPerMillimetre(int width, double magnification) {
    return width / SpecimenLayout::kFieldWidthMm * magnification;
}

void drawSpecimen(QImage& target, double ppm) {
    // Millimetre coordinates have their origin at the image centre, with y growing downward.
    target.fill(kBackground);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double cx = target.width() / 2.0;
    const double cy = target.height() / 2.0;
    auto px = [&](double mm) { return cx + mm * ppm; };
    auto py = [&](double mm) { return cy + mm * ppm; };

    // Grid every millimetre, wide enough to cover the whole field.
    const double halfW = target.width() / 2.0 / ppm;
    const double halfH = target.height() / 2.0 / ppm;
    // Grid lines are 0.02 mm wide but never thinner than one pixel.
    p.setPen(QPen(kGridColour, std::max(1.0, 0.02 * ppm)));
    // Starting at -floor(halfW) puts lines on whole millimetres through the centre: at 640 pixels
    // and 80 ppm, halfW is 4 and nine lines run from -4 to 4.
    for (double x = -std::floor(halfW); x <= halfW; x += SpecimenLayout::kGridPitchMm)
        p.drawLine(QPointF(px(x), 0), QPointF(px(x), target.height()));
    for (double y = -std::floor(halfH); y <= halfH; y += SpecimenLayout::kGridPitchMm)
        p.drawLine(QPointF(0, py(y)), QPointF(target.width(), py(y)));

    p.setPen(Qt::NoPen);
    p.setBrush(kCircleFill);
    for (const auto& d : SpecimenLayout::kCircles)
        p.drawEllipse(QPointF(px(d.centreX), py(d.centreY)), d.diameter / 2 * ppm,
                      d.diameter / 2 * ppm);
    p.setBrush(kSquareFill);
    for (const auto& d : SpecimenLayout::kSquares)
        p.drawRect(QRectF(px(d.centreX - d.diameter / 2), py(d.centreY - d.diameter / 2),
                          d.diameter * ppm, d.diameter * ppm));

    // Stage micrometer: 1 mm in 0.01 mm divisions, longer ticks every 0.05
    // and 0.1 mm, on a baseline through the field centre.
    const double half = SpecimenLayout::kMicrometerLengthMm / 2;
    const double lineWidth = std::max(1.0, 0.003 * ppm);
    p.setPen(QPen(kInk, lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(px(-half), py(0)), QPointF(px(half), py(0)));
    // lround absorbs floating error in 1.0 / 0.01, giving 100 divisions; the inclusive loop draws
    // 101 ticks.
    const int divisions = int(
        std::lround(SpecimenLayout::kMicrometerLengthMm / SpecimenLayout::kMicrometerDivisionMm));
    for (int i = 0; i <= divisions; ++i) {
        const double x = -half + i * SpecimenLayout::kMicrometerDivisionMm;
        // Every tenth tick (0.1 mm) is 0.12 mm long, every fifth 0.08 mm and the rest 0.05 mm;
        // ticks rise above the baseline because y is negated.
        const double len = (i % 10 == 0) ? 0.12 : (i % 5 == 0) ? 0.08 : 0.05;
        p.drawLine(QPointF(px(x), py(0)), QPointF(px(x), py(-len)));
    }
}

// The -1 initial cache keys never match a setting, so the first call always builds.
const QImage& SlideRenderer::optics(const SensorSettings& s, int width, int height) {
    if (width != opticsWidth_ || height != opticsHeight_ || s.zoom != opticsZoom_ ||
        s.focus != opticsFocus_ || s.sharpness != opticsSharpness_)
        rebuildOptics(s, width, height);
    return optics_;
}

void SlideRenderer::rebuildOptics(const SensorSettings& s, int width, int height) {
    // The image is reallocated only when the size or format changes; otherwise the specimen is
    // redrawn over it.
    if (optics_.width() != width || optics_.height() != height ||
        optics_.format() != QImage::Format_RGB888)
        optics_ = QImage(width, height, QImage::Format_RGB888);
    // Zoom is clamped to 100..1000, which is magnification 1 to 10.
    drawSpecimen(optics_, pixelsPerMillimetre(width, std::clamp(s.zoom, 100, 1000) / 100.0));
    // Blur grows with the distance from best focus, scaled with the picture
    // so every resolution looks equally soft.
    const int defocus = std::abs(std::clamp(s.focus, 0, 1000) - kBestFocus);
    // Focus 0 is 500 from best focus: radius 10 at 640 wide, scaled up in proportion for wider
    // pictures.
    const int radius = int(std::lround(defocus / 50.0 * width / 640.0));
    // Two box passes in a row give a smoother, triangular blur than one.
    boxBlur(optics_, radius, scratch_);
    boxBlur(optics_, radius, scratch_);
    // Sharpness 3 maps to amount 0 and changes nothing; 7 sharpens by 1.2 and 0 softens by 0.9.
    sharpen(optics_, (std::clamp(s.sharpness, 0, 7) - 3) * 0.3, scratch_);
    // The keys are stored only after the rebuild, so they always describe what optics_ holds.
    opticsWidth_ = width;
    opticsHeight_ = height;
    opticsZoom_ = s.zoom;
    opticsFocus_ = s.focus;
    opticsSharpness_ = s.sharpness;
}

void SlideRenderer::render(const SensorSettings& s, int width, int height, QImage& out) {
    const QImage& src = optics(s, width, height);
    if (out.width() != width || out.height() != height || out.format() != QImage::Format_RGB888)
        out = QImage(width, height, QImage::Format_RGB888);
    // The tone tables are rebuilt on every frame because exposure, white balance and the other
    // tone controls can change between frames.
    std::array<std::array<uint8_t, 256>, 3> lut;
    buildLookUpTables(s, lut);
    // At saturation 50 and hue 0 the matrix step is skipped; tables stays unfilled and is read
    // only on the colour path.
    const bool colourPass = s.saturation != 50 || s.hue != 0;
    ColourTables tables;
    if (colourPass)
        buildColourTables(hueSaturationMatrix(s.hue, s.saturation), lut, tables);
    const auto& mixed = tables.mixed;
    const auto& clampTable = tables.clamp;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = src.constScanLine(y);
        uint8_t* o = out.scanLine(y);
        if (!colourPass) {
            for (int x = 0; x < width; ++x) {
                o[0] = lut[0][in[0]];
                o[1] = lut[1][in[1]];
                o[2] = lut[2][in[2]];
                in += 3;
                o += 3;
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uint8_t r = in[0], g = in[1], b = in[2];
            // Each sum already includes kOffset once through the input-0 share, so it indexes the
            // clamp table directly.
            o[0] = clampTable[mixed[0][r] + mixed[1][g] + mixed[2][b]];
            o[1] = clampTable[mixed[3][r] + mixed[4][g] + mixed[5][b]];
            o[2] = clampTable[mixed[6][r] + mixed[7][g] + mixed[8][b]];
            in += 3;
            o += 3;
        }
    }
}

} // namespace camera::virt
