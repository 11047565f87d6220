/*
 * Builds the vendor and product texts that mark a supported camera, tests identities for them, and
 * picks supported cameras out of one enumeration. searchDevices first trims the device list and
 * the identity table to their caps, then marks every device that matches any entry with its own
 * index.
 */
#include "camera/DeviceIdentity.h"

namespace camera {

QString vidText(uint16_t vendorId) {
    return QStringLiteral("vid_%1").arg(vendorId, 4, 16, QLatin1Char('0'));
}

QString pidText(uint16_t productId) {
    return QStringLiteral("pid_%1").arg(productId, 4, 16, QLatin1Char('0'));
}

QString usbIdentity(uint16_t vendorId, uint16_t productId, const QString& where) {
    return QStringLiteral("usb#vid_%1&pid_%2#%3")
        .arg(QString::number(vendorId, 16).rightJustified(4, QLatin1Char('0')).toUpper(),
             QString::number(productId, 16).rightJustified(4, QLatin1Char('0')).toUpper(), where);
}

bool identityMatches(const QString& identity, VidPid entry) {
    if (identity.isEmpty())
        return false;
    // Both texts are looked for anywhere in the identity and independently, so the lower-case
    // texts also match the upper-case form usbIdentity builds.
    return identity.contains(vidText(entry.vendorId), Qt::CaseInsensitive) &&
           identity.contains(pidText(entry.productId), Qt::CaseInsensitive);
}

DeviceSearch searchDevices(std::vector<DeviceInfo> enumerated, std::span<const VidPid> table) {
    DeviceSearch search;
    if (enumerated.size() > size_t(kMaxDevices))
        enumerated.resize(kMaxDevices);
    if (table.size() > size_t(kMaxIdentityEntries))
        table = table.first(kMaxIdentityEntries);
    search.devices = std::move(enumerated);
    search.indexMap.assign(search.devices.size(), -1);
    for (const VidPid& entry : table) {
        for (size_t i = 0; i < search.devices.size(); ++i) {
            if (identityMatches(search.devices[i].identity, entry)) {
                search.indexMap[i] = int(i);
                search.matched = true;
            }
        }
    }
    // Later matches overwrite earlier ones: supported devices at 1 and 3 give selected 3, and none
    // leaves -1.
    for (size_t i = 0; i < search.devices.size(); ++i)
        if (search.indexMap[i] >= 0)
            search.selected = int(i);
    return search;
}

} // namespace camera
