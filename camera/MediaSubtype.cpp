/*
 * Converts between FOURCC codes and the settings file's subtype GUID text, writing YUYV as YUY2
 * and reading YUY2 back as YUYV so both names stand for one format.
 */
#include "camera/MediaSubtype.h"

#include "camera/CameraBackend.h"

#include <cctype>

namespace camera {

namespace {

constexpr uint32_t kFourccYuy2 = fourcc('Y', 'U', 'Y', '2');
// Everything after the first group of a FOURCC-based subtype.
const char kFourccGuidTail[] = "-0000-0010-8000-00AA00389B71}";
constexpr int kGuidTextLength = 38;

} // namespace

QString fourccToSubtypeText(uint32_t code) {
    if (code == kFourccYuyv)
        code = kFourccYuy2;
    if (code == 0)
        return QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    // The first group is the code as eight upper-case hex digits with leading zeros; the tail is
    // appended unchanged.
    return QStringLiteral("{%1").arg(code, 8, 16, QLatin1Char('0')).toUpper() +
           QLatin1String(kFourccGuidTail);
}

uint32_t subtypeTextToFourcc(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != kGuidTextLength || !t.startsWith(QLatin1Char('{')))
        return 0;
    // Index 9 onward must be the 29-character tail, which with the length check leaves exactly 1 +
    // 8 + 29 = 38 characters.
    if (t.mid(9).compare(QLatin1String(kFourccGuidTail), Qt::CaseInsensitive) != 0)
        return 0;
    const QString group = t.mid(1, 8);
    for (const QChar c : group)
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return 0;
    bool ok = false;
    const uint32_t code = group.toUInt(&ok, 16);
    if (!ok)
        return 0;
    return code == kFourccYuy2 ? kFourccYuyv : code;
}

} // namespace camera
