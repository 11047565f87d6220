#pragma once

// The settings file keeps the preview format as a media-subtype GUID in its
// 38-character text form. V4L2 speaks FOURCC codes; the two meet through the
// standard FOURCC GUID {XXXXXXXX-0000-0010-8000-00AA00389B71}, whose first
// group is the FOURCC read as a little-endian number.

#include <QString>

#include <cstdint>

namespace camera {

// "{32595559-0000-0010-8000-00AA00389B71}" for YUYV (stored under its other
// common name, YUY2, so files written elsewhere read the same). 0 gives the
// null GUID text.
QString fourccToSubtypeText(uint32_t fourcc);

// The FOURCC of a subtype text; 0 (the null format, meaning "camera default")
// for an empty, malformed or non-FOURCC text. YUY2 comes back as YUYV.
uint32_t subtypeTextToFourcc(const QString& text);

} // namespace camera
