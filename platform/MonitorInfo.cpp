/*
 * Finds a monitor's physical width by reading EDID files from a sysfs-style folder and checking
 * each with parseEdid. When none gives a size, it falls back to the size the primary Qt screen
 * reports. detectMonitorWidthCm ties the two together: EDID first, window system second.
 */
#include "platform/MonitorInfo.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform {

namespace {

// An EDID is at most 256 blocks of 128 bytes; sysfs reports no size, so the
// read stops there whatever the file claims.
constexpr qint64 kMaxEdidBytes = 256 * 128;

QByteArray readBounded(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most kMaxEdidBytes. A file that cannot be opened gives empty bytes, which the
    // caller skips.
    return f.read(kMaxEdidBytes);
}

} // namespace

std::vector<DetectedMonitor> readDrmMonitors(const QString& drmRoot) {
    std::vector<DetectedMonitor> monitors;
    QDir root(drmRoot);
    if (!root.exists())
        return monitors;
    // Connectors are named <card>-<connector>; the cards themselves have no EDID.
    QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Sorting fixes the connector order that firstMonitorWidthCm picks from.
    entries.sort();
    for (const QString& name : entries) {
        if (!name.contains(u'-'))
            continue;
        const QByteArray bytes = readBounded(root.filePath(name + QStringLiteral("/edid")));
        // A connector with no monitor has an empty edid file.
        if (bytes.isEmpty())
            continue;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        if (const auto edid = parseEdid({data, static_cast<size_t>(bytes.size())}))
            monitors.push_back({name, *edid});
    }
    return monitors;
}

float firstMonitorWidthCm(const std::vector<DetectedMonitor>& monitors) {
    for (const DetectedMonitor& m : monitors)
        if (m.edid.widthCm() > 0)
            return m.edid.widthCm();
    return 0;
}

float screenPhysicalWidthCm() {
    // Without a QGuiApplication there are no screens, so the result is 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const qreal mm = screen->physicalSize().width();
    // !(mm > 0) also rejects NaN, and anything over 100 m is refused. For example, 527 mm gives
    // 52.7 cm.
    if (!(mm > 0) || mm > 100000)
        return 0;
    return static_cast<float>(mm / 10.0);
}

int screenPixelWidth() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    // The logical width times the device pixel ratio, rounded: 1280 at a ratio of 1.5 gives 1920.
    // The result is clamped to 0..2^20.
    const qreal pixels = screen->geometry().width() * screen->devicePixelRatio();
    return std::clamp(static_cast<int>(pixels + 0.5), 0, 1 << 20);
}

float detectMonitorWidthCm(const QString& drmRoot) {
    const float edid = firstMonitorWidthCm(readDrmMonitors(drmRoot));
    return edid > 0 ? edid : screenPhysicalWidthCm();
}

} // namespace platform
