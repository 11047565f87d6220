// USB descriptors of the emulated KQ06: one configuration with a
// VideoControl interface (camera terminal, processing unit, vendor extension
// unit, output terminal) and a VideoStreaming interface with YUYV and MJPEG
// at two sizes each over one bulk endpoint.

#include "Kq06Descriptors.h"

#include <linux/usb/ch9.h>
#include <linux/usb/video.h>

namespace kq06emu {

namespace {

void put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v & 0xff));
    b.push_back(uint8_t((v >> 8) & 0xff));
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void set16(Bytes& b, size_t at, unsigned v) {
    b[at] = uint8_t(v & 0xff);
    b[at + 1] = uint8_t((v >> 8) & 0xff);
}

void appendFrame(Bytes& d, uint8_t subtype, uint8_t index, const FrameSize& s) {
    const uint32_t size = uint32_t(s.width * s.height * 2);
    d.insert(d.end(), {uint8_t(26 + 4 * kIntervals.size()), 0x24, subtype, index, 0});
    put16(d, unsigned(s.width));
    put16(d, unsigned(s.height));
    put32(d, size * 8 * 15); // dwMinBitRate
    put32(d, size * 8 * 30); // dwMaxBitRate
    put32(d, size);          // dwMaxVideoFrameBufferSize
    put32(d, kIntervals[0]); // dwDefaultFrameInterval
    d.push_back(uint8_t(kIntervals.size()));
    for (uint32_t i : kIntervals)
        put32(d, i);
}

} // namespace

Bytes deviceDescriptor() {
    Bytes d = {18, USB_DT_DEVICE};
    put16(d, 0x0200);
    d.insert(d.end(), {0xEF, 0x02, 0x01, 64}); // miscellaneous class with IAD
    put16(d, kVendorId);
    put16(d, kProductId);
    put16(d, 0x0100);
    d.insert(d.end(), {1, 2, 3, 1});
    return d;
}

Bytes configurationDescriptor() {
    Bytes d = {9, USB_DT_CONFIG, 0, 0, 2, 1, 0, 0x80, 250};
    // Interface association: VideoControl (0) and VideoStreaming (1).
    // No function name of its own, so the kernel names the camera by its product string.
    d.insert(d.end(), {8, USB_DT_INTERFACE_ASSOCIATION, 0, 2, 0x0E, 0x03, 0x00, 0});
    d.insert(d.end(), {9, USB_DT_INTERFACE, 0, 0, 1, 0x0E, 0x01, 0x00, 0});

    const size_t vcStart = d.size();
    d.insert(d.end(), {13, 0x24, UVC_VC_HEADER});
    put16(d, 0x0110);
    put16(d, 0); // wTotalLength, set below
    put32(d, 48000000);
    d.insert(d.end(), {1, 1});
    // Camera terminal without controls.
    d.insert(d.end(), {18, 0x24, UVC_VC_INPUT_TERMINAL, kCameraTerminalId});
    put16(d, UVC_ITT_CAMERA);
    d.insert(d.end(), {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
    // Processing unit: brightness, contrast, saturation.
    d.insert(d.end(), {12, 0x24, UVC_VC_PROCESSING_UNIT, kProcessingUnitId, kCameraTerminalId, 0, 0,
                       2, 0x0B, 0x00, 0, 0});
    // Vendor extension unit with byte-array controls.
    uint8_t mask = 0;
    for (const XuControl& c : kXuControls)
        mask |= uint8_t(1u << (c.selector - 1));
    d.insert(d.end(), {26, 0x24, UVC_VC_EXTENSION_UNIT, kExtensionUnitId});
    d.insert(d.end(), kXuGuid.begin(), kXuGuid.end());
    d.insert(d.end(), {uint8_t(kXuControls.size()), 1, kProcessingUnitId, 1, mask, 0});
    d.insert(d.end(), {9, 0x24, UVC_VC_OUTPUT_TERMINAL, kOutputTerminalId});
    put16(d, UVC_TT_STREAMING);
    d.insert(d.end(), {0, kExtensionUnitId, 0});
    set16(d, vcStart + 5, unsigned(d.size() - vcStart));
    // Status interrupt endpoint: the still button reports through it.
    d.insert(d.end(), {7, USB_DT_ENDPOINT, kStatusEndpoint, USB_ENDPOINT_XFER_INT});
    put16(d, kStatusPacket);
    d.push_back(8);
    d.insert(d.end(), {5, 0x25, 0x03}); // class-specific interrupt endpoint
    put16(d, kStatusPacket);

    d.insert(d.end(), {9, USB_DT_INTERFACE, 1, 0, 1, 0x0E, 0x02, 0x00, 0});
    const size_t vsStart = d.size();
    // The trigger fields declare a general-purpose button the host handles,
    // which is what makes uvcvideo create the still button's input device.
    d.insert(d.end(), {15, 0x24, UVC_VS_INPUT_HEADER, 2, 0, 0, kStreamingEndpoint, 0,
                       kOutputTerminalId, 0, /*bTriggerSupport*/ 1, /*bTriggerUsage*/ 1, 1, 0, 0});
    // YUYV, then MJPEG, two sizes each.
    d.insert(d.end(), {27,
                       0x24,
                       UVC_VS_FORMAT_UNCOMPRESSED,
                       kYuyvFormatIndex,
                       uint8_t(kYuyvSizes.size()),
                       'Y',
                       'U',
                       'Y',
                       '2',
                       0x00,
                       0x00,
                       0x10,
                       0x00,
                       0x80,
                       0x00,
                       0x00,
                       0xAA,
                       0x00,
                       0x38,
                       0x9B,
                       0x71,
                       16,
                       1,
                       0,
                       0,
                       0,
                       0});
    for (size_t i = 0; i < kYuyvSizes.size(); ++i)
        appendFrame(d, UVC_VS_FRAME_UNCOMPRESSED, uint8_t(i + 1), kYuyvSizes[i]);
    d.insert(d.end(), {11, 0x24, UVC_VS_FORMAT_MJPEG, kMjpegFormatIndex,
                       uint8_t(kMjpegSizes.size()), 0, 1, 0, 0, 0, 0});
    for (size_t i = 0; i < kMjpegSizes.size(); ++i)
        appendFrame(d, UVC_VS_FRAME_MJPEG, uint8_t(i + 1), kMjpegSizes[i]);
    set16(d, vsStart + 4, unsigned(d.size() - vsStart));
    d.insert(d.end(), {7, USB_DT_ENDPOINT, kStreamingEndpoint, USB_ENDPOINT_XFER_BULK});
    put16(d, kBulkPacket);
    d.push_back(0);

    set16(d, 2, unsigned(d.size()));
    return d;
}

Bytes stringDescriptor(uint8_t index) {
    if (index == 0)
        return {4, USB_DT_STRING, 0x09, 0x04};
    const char* texts[] = {kManufacturer, kProduct, kSerial};
    if (index > 3)
        return {};
    Bytes d = {0, USB_DT_STRING};
    for (const char* p = texts[index - 1]; *p; ++p)
        put16(d, uint8_t(*p));
    d[0] = uint8_t(d.size());
    return d;
}

} // namespace kq06emu
