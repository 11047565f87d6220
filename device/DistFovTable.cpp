/*
 * Holds the KQ06 lens calibration as a fixed table of 26 rows and builds the autofocus-range menu
 * captions from it. Each caption joins two translated labels with a distance and a field of view
 * taken from one of fifteen chosen rows.
 */
#include "device/DistFovTable.h"

#include "lang/Retranslate.h"

namespace device {

namespace {

// Each row is {fovMm, distanceCm, motorPosition} in the order of DistFovRow, so the first row is a
// 1.2001 mm field at 0.80 cm with motor position 11.
constexpr std::array<DistFovRow, kDistFovRows> kTable{{
    {1.2001, 0.80, 11},     {1.3001, 0.85, 162},    {1.4001, 0.90, 299},   {1.5001, 0.95, 405},
    {1.6001, 1.00, 507},    {1.7001, 1.05, 584},    {1.8001, 1.10, 658},   {1.9001, 1.15, 730},
    {2.0001, 1.20, 794},    {2.2001, 1.30, 900},    {2.4001, 1.40, 989},   {2.6001, 1.50, 1062},
    {2.8001, 1.60, 1125},   {3.0001, 1.70, 1180},   {3.5001, 1.90, 1291},  {4.0001, 2.10, 1377},
    {4.5001, 2.30, 1440},   {5.0001, 2.60, 1493},   {6.0001, 3.05, 1565},  {7.0001, 3.50, 1623},
    {8.0001, 3.95, 1667},   {10.0010, 4.85, 1724},  {15.0010, 7.00, 1800}, {20.0010, 9.20, 1838},
    {25.0010, 11.40, 1861}, {35.0010, 15.90, 1887},
}};

// The rows the fifteen area items stand for.
constexpr std::array<int, 15> kAreaRows{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 21, 22, 24, 25};

// " %2.2f%s ": at least two characters, two decimals, the unit, a space
// either side. Always a decimal point, whatever the locale.
QString measureText(double value, const char* unit) {
    // With two decimals the number is always at least four characters, so rightJustified(2) never
    // pads: 0.80 gives " 0.80cm " and 10.0010 gives " 10.00mm ".
    return QStringLiteral(" %1%2 ").arg(QString::number(value, 'f', 2).rightJustified(2),
                                        QLatin1String(unit));
}

} // namespace

std::span<const DistFovRow, kDistFovRows> distFovTable() {
    return kTable;
}

// The two labels are looked up once per call, so a language change shows only when the captions
// are built again.
std::array<QString, 15> afRangeCaptions() {
    const QString distance = lang::textOr(QStringLiteral("KQ06_DevCtrl_Distance"));
    const QString fov = lang::textOr(QStringLiteral("KQ06_DevCtrl_FOV"));
    std::array<QString, 15> captions;
    for (size_t i = 0; i < kAreaRows.size(); ++i) {
        // Item i shows row kAreaRows[i]: item 11 reads row 21 {10.0010, 4.85, 1724}, which gives
        // the label, " 4.85cm ", the label and " 10.00mm ".
        const DistFovRow& row = kTable[size_t(kAreaRows[i])];
        captions[i] =
            distance + measureText(row.distanceCm, "cm") + fov + measureText(row.fovMm, "mm");
    }
    return captions;
}

} // namespace device
