#pragma once

// The virtual microscope's optics and sensor: a synthetic specimen of known
// real size drawn at a known scale, then the picture controls applied the
// way a camera's image processor would. The specimen is drawn once per
// zoom/focus/sharpness setting and kept; a frame only costs the control pass.

#include <QImage>

#include <cstdint>
#include <vector>

namespace camera::virt {

// Where the specimen's features lie, in millimetres from the field centre
// (x to the right, y down). Tests measure against these numbers.
struct SpecimenLayout {
    static constexpr double kFieldWidthMm = 8.0; // visible width at magnification 1
    static constexpr double kMicrometerLengthMm = 1.0;
    static constexpr double kMicrometerDivisionMm = 0.01;
    static constexpr double kGridPitchMm = 1.0;
    struct Disc {
        double centreX, centreY, diameter;
    };
    static constexpr Disc kCircles[] = {{-2.5, -1.2, 1.0}, {2.5, -1.2, 2.0}, {-2.5, 1.3, 0.5}};
    static constexpr Disc kSquares[] = {{2.5, 1.3, 1.0}, {1.0, 1.3, 0.5}};
};

// Pixels per millimetre of a picture `width` pixels wide at `magnification`.
double pixelsPerMillimetre(int width, double magnification);

// Everything that changes the picture, in the units of the V4L2 controls
// the virtual camera reports.
struct SensorSettings {
    int brightness = 0;      // -64..64
    int contrast = 50;       // 0..100, 50 neutral
    int saturation = 50;     // 0..100, 50 neutral
    int hue = 0;             // -180..180 degrees
    int sharpness = 3;       // 0..7, 3 neutral
    int gamma = 100;         // 72..500, 100 = linear
    int gain = 0;            // 0..100
    int backlight = 1;       // 0..2
    int exposure = 156;      // 1..5000, 156 gives the reference exposure
    int whiteBalance = 5200; // 2800..6500 kelvin; 5200 matches the lamp
    int focus = 500;         // 0..1000, 500 is sharp
    int zoom = 100;          // 100..1000 = magnification x1..x10
    int ledLevel = 60;       // LED ring 0..100, 60 is the reference light
};

inline constexpr int kBestFocus = 500;
inline constexpr int kSettledWhiteBalance = 5200;
inline constexpr int kReferenceExposure = 156;
inline constexpr int kReferenceLed = 60;

class SlideRenderer {
public:
    // Renders the picture for `settings` at width x height into `out`
    // (RGB888, reused when the size matches).
    void render(const SensorSettings& settings, int width, int height, QImage& out);

    // The optics only (specimen at zoom, focus blur, sharpening), cached.
    const QImage& optics(const SensorSettings& settings, int width, int height);

private:
    void rebuildOptics(const SensorSettings& settings, int width, int height);

    QImage optics_;
    int opticsWidth_ = 0;
    int opticsHeight_ = 0;
    int opticsZoom_ = -1;
    int opticsFocus_ = -1;
    int opticsSharpness_ = -1;
    std::vector<uint8_t> scratch_;
};

// Draws the bare specimen (no blur, no controls) at `pixelsPerMm`.
void drawSpecimen(QImage& target, double pixelsPerMm);

} // namespace camera::virt
