/*
 * Builds the list of video capture devices. enumerateVideoDevices asks libudev for every
 * video4linux node, gathers each node's names and USB parent attributes with factsOf, adds its
 * capabilities with readCapabilities, and passes the collected NodeFacts to buildDeviceList.
 * buildDeviceList sorts the nodes by the number after "video", drops nodes that have no device
 * path or are not streaming capture nodes, and turns the rest into DeviceInfo records with a name
 * and an identity. buildDeviceList and isVideoCaptureNode take only NodeFacts, so they need
 * neither udev nor an open device.
 */
#include "camera/v4l2/Discovery.h"

#include "camera/DeviceIdentity.h"
#include "camera/v4l2/UdevHandle.h"
#include "camera/v4l2/VideoIo.h"
#include "platform/DiagnosticLog.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace camera::v4l2 {

namespace {

// "video12" -> 12; nodes without a number sort last.
int nodeNumber(const QString& sysname) {
    bool ok = false;
    // mid(5) drops the five letters of "video" before parsing. The prefix is checked as well,
    // because "radio3" would otherwise parse as 3.
    const int n = sysname.mid(5).toInt(&ok);
    // 1 << 30 sorts after any real node number, and stable_sort keeps such nodes in udev's order.
    return ok && sysname.startsWith(QLatin1String("video")) ? n : 1 << 30;
}

uint16_t parseUsbId(const QString& text) {
    const QString t = text.trimmed();
    // A USB id is exactly four hex digits; any other text gives 0.
    if (t.size() != 4)
        return 0;
    // Characters outside ASCII become 0, which isxdigit rejects.
    for (const QChar c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c.unicode() < 0x80 ? c.toLatin1() : 0)))
            return 0;
    // All four characters are hex digits here, so the value is at most 0xffff and fits in 16 bits.
    return static_cast<uint16_t>(t.toUInt(nullptr, 16));
}

QString text(const char* s) {
    // A null from udev becomes an empty string rather than a crash.
    return s ? QString::fromUtf8(s).trimmed() : QString();
}

} // namespace

bool isVideoCaptureNode(const NodeFacts& f) {
    if (!f.capsKnown)
        return false;
    // With V4L2_CAP_DEVICE_CAPS set, deviceCaps describes this node alone. Without it, the whole
    // device's capabilities are all there is. A node must both capture and stream to count.
    const uint32_t caps = (f.capabilities & V4L2_CAP_DEVICE_CAPS) ? f.deviceCaps : f.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::vector<DeviceInfo> buildDeviceList(std::vector<NodeFacts> nodes) {
    // Nodes with the same number stay in the order udev listed them.
    std::stable_sort(nodes.begin(), nodes.end(), [](const NodeFacts& a, const NodeFacts& b) {
        return nodeNumber(a.sysname) < nodeNumber(b.sysname);
    });
    std::vector<DeviceInfo> out;
    for (const NodeFacts& f : nodes) {
        if (!isVideoCaptureNode(f) || f.node.isEmpty())
            continue;
        DeviceInfo d;
        d.node = f.node;
        d.name = !f.driverName.isEmpty()    ? f.driverName
                 : !f.productName.isEmpty() ? f.productName
                                            : QStringLiteral("USB Video Device");
        d.serial = f.serial;
        d.usbParent = f.usbParent;
        // USB nodes take their identity from the parsed ids and the interface name, falling back
        // on sysname when no interface or device name was found.
        if (!f.usbParent.isEmpty()) {
            d.vendorId = parseUsbId(f.vendorText);
            d.productId = parseUsbId(f.productText);
            d.identity = usbIdentity(d.vendorId, d.productId,
                                     f.sysfsName.isEmpty() ? f.sysname : f.sysfsName);
        } else {
            // A node without a USB parent is identified as "platform#<parent name>#<sysname>".
            d.identity = QStringLiteral("platform#%1#%2").arg(f.sysfsName, f.sysname);
        }
        out.push_back(std::move(d));
    }
    return out;
}

namespace {

// What the node itself says about its capabilities. A node we may not open
// falls back on the capabilities udev recorded for it.
void readCapabilities(udev_device* dev, NodeFacts& f) {
    // Open failure and a failing VIDIOC_QUERYCAP both fall through to udev's recorded capabilities
    // below.
    const int fd = ::open(f.node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        UniqueFd owned(fd);
        v4l2_capability cap{};
        if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            f.capsKnown = true;
            f.capabilities = cap.capabilities;
            f.deviceCaps = cap.device_caps;
            // The card name is used only when the sysfs "name" attribute was empty. strnlen bounds
            // it because card need not be terminated.
            if (f.driverName.isEmpty())
                f.driverName =
                    QString::fromUtf8(reinterpret_cast<const char*>(cap.card),
                                      qsizetype(strnlen(reinterpret_cast<const char*>(cap.card),
                                                        sizeof cap.card)))
                        .trimmed();
            return;
        }
    }
    const QString udevCaps = text(udev_device_get_property_value(dev, "ID_V4L_CAPABILITIES"));
    if (!udevCaps.isEmpty()) {
        f.capsKnown = true;
        // A udev record without ":capture:" still marks the capabilities known, with capabilities
        // left at 0, so isVideoCaptureNode rejects the node.
        if (udevCaps.contains(QLatin1String(":capture:")))
            f.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    }
}

NodeFacts factsOf(udev_device* dev) {
    NodeFacts f;
    f.node = text(udev_device_get_devnode(dev));
    f.sysname = text(udev_device_get_sysname(dev));
    f.driverName = text(udev_device_get_sysattr_value(dev, "name"));
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        f.usbParent = text(udev_device_get_syspath(usb));
        f.vendorText = text(udev_device_get_sysattr_value(usb, "idVendor"));
        f.productText = text(udev_device_get_sysattr_value(usb, "idProduct"));
        f.serial = text(udev_device_get_sysattr_value(usb, "serial"));
        f.productName = text(udev_device_get_sysattr_value(usb, "product"));
        // The interface's kernel name is preferred over the device's, so two nodes on one USB
        // device can get different identities.
        udev_device* iface =
            udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
        f.sysfsName = text(udev_device_get_sysname(iface ? iface : usb));
    } else if (udev_device* parent = udev_device_get_parent(dev)) {
        f.sysfsName = text(udev_device_get_sysname(parent));
    }
    return f;
}

} // namespace

std::vector<DeviceInfo> enumerateVideoDevices() {
    std::vector<NodeFacts> nodes;
    Udev udev;
    if (!udev) {
        platform::DiagnosticLog::append(QStringLiteral("udev not available"));
        return {};
    }
    UdevEnumerate e(udev.get());
    if (!e)
        return {};
    udev_enumerate_add_match_subsystem(e.get(), "video4linux");
    udev_enumerate_scan_devices(e.get());
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
        UdevDevice dev(udev_device_new_from_syspath(udev.get(), udev_list_entry_get_name(entry)));
        if (!dev)
            continue;
        NodeFacts f = factsOf(dev.get());
        // Other video4linux nodes, whose names do not start with "video", are skipped before any
        // device is opened.
        if (f.node.isEmpty() || !f.sysname.startsWith(QLatin1String("video")))
            continue;
        readCapabilities(dev.get(), f);
        nodes.push_back(std::move(f));
    }
    // The camera component logs every device it lists, from any backend.
    return buildDeviceList(std::move(nodes));
}

} // namespace camera::v4l2
