#pragma once

// The KQ06 lens: for each of its 26 calibrated motor positions, the field of
// view (millimetres across, as the camera stores it, 0.0001 above the
// nominal value) and the working distance (centimetres).

#include <QString>

#include <array>
#include <span>

namespace device {

struct DistFovRow {
    double fovMm;
    double distanceCm;
    int motorPosition;
};
inline constexpr int kDistFovRows = 26;
std::span<const DistFovRow, kDistFovRows> distFovTable();

// The fifteen area items of the KQ06 autofocus-range menu, in menu order,
// each captioned with its row's distance and field of view in the current
// language ("Distance 0.80cm FOV 1.20mm" in English).
std::array<QString, 15> afRangeCaptions();

} // namespace device
