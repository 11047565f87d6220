#pragma once

// Lists the system's video capture devices with libudev, in a stable order
// (by node number), with the identity of the USB device each belongs to.

#include "camera/CameraBackend.h"

#include <vector>

namespace camera::v4l2 {

// What the system tells about one video4linux node, before it becomes a
// device record.
struct NodeFacts {
    QString node;       // "/dev/video2"
    QString sysname;    // "video2"
    QString sysfsName;  // kernel name of the interface or device ("1-1.4:1.0")
    QString driverName; // the node's "name" attribute or the card name
    bool capsKnown = false;
    uint32_t capabilities = 0; // V4L2_CAP_* of the whole device
    uint32_t deviceCaps = 0;   // V4L2_CAP_* of this node, valid with V4L2_CAP_DEVICE_CAPS
    QString usbParent;         // sysfs path of the USB device, empty when not USB
    QString vendorText;        // idVendor as read ("eb1a")
    QString productText;       // idProduct as read ("5061")
    QString serial;
    QString productName; // USB product string, may be empty
};

// Whether a node captures video (metadata-only and output nodes do not).
bool isVideoCaptureNode(const NodeFacts& facts);

// Turns the facts into device records: capture nodes only, sorted by node
// number, named by the driver (or "USB Video Device"), identity built from the
// USB parent. Malformed vendor/product texts leave the ids 0.
std::vector<DeviceInfo> buildDeviceList(std::vector<NodeFacts> nodes);

// The real enumeration: libudev for the nodes and their USB parents,
// VIDIOC_QUERYCAP on each node.
std::vector<DeviceInfo> enumerateVideoDevices();

} // namespace camera::v4l2
