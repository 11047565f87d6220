#pragma once

// How stills are named: the day's photo numbers, the stamp, the names a
// save proposes in the BMP and JPG libraries, the scale mark of a saved
// measurement drawing, and the next free name when a file of that name is
// already there. Pure rules over texts and a calendar; nothing here touches
// a window.

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {
class Clock;
}
namespace measure {
struct ScaleState;
}

namespace library {

enum class StillFormat { Bmp, Jpeg };

// The gallery tabs as the naming reads them.
inline constexpr int kBmpTab = 0;
inline constexpr int kJpgTab = 1;
inline constexpr int kAviTab = 2;

// The day's counters as the settings record keeps them: the number of the
// last file of each kind handed out on TodayDate ("yyyymmdd").
struct PhotoCounters {
    QString TodayDate;
    int32_t BmpNumber = 0;
    int32_t JpgNumber = 0;
    int32_t AviNumber = 0;
    bool operator==(const PhotoCounters&) const = default;
};

enum class NumberKind { Still, Video };

struct PhotoNumber {
    QDate day;
    int32_t number = 0;
    QString stamp; // "yyyymmdd_00007"
};

// "yyyymmdd_" + the number with at least five digits.
QString photoStamp(QDate day, int32_t number);

// The next number: counters of another day start over at 0 first; a video
// counts on AviNumber, a still on BmpNumber on the BMP tab and on JpgNumber
// on any other tab. The calendar is asked once, so the stamp always carries
// the day the counter belongs to, even across midnight. Nothing when the
// calendar gives no valid day or the counter is at its end.
std::optional<PhotoNumber> GetPhotoNumber(PhotoCounters& counters, NumberKind kind, int galleryTab,
                                          const platform::Clock& clock);

// The counter a still of `galleryTab` counts on.
int32_t& stillCounter(PhotoCounters& counters, int galleryTab);

// A text made safe to be part of a file name: no "/" or "\", no control
// characters, no leading dots, at most 64 characters.
QString sanitizeNamePart(const QString& text);

// The scale mark of a measurement drawing's name: "h" + the width, "v" +
// the height, each as the whole step count of the scale's unit (0.01 mm,
// 0.0001 in, 1 um, 1 mil), then "in_", "um_", "mil_" or "mm_" by the unit.
QString ScaleNamePrefix(const measure::ScaleState& scale);

// What one save proposes, from the gallery tab, the stamp and the folders.
struct StillNames {
    StillFormat format = StillFormat::Jpeg;
    int filterIndex = 2;  // of the save dialog: 1 BMP, 2 JPG
    QString folder;       // where the dialog starts
    QString proposedName; // the dialog's name, without extension
    QString automaticPath;
    // Where a BMP chosen inside the JPG library goes instead, and the
    // mirror image.
    QString bmpRedirect;
    QString jpgRedirect;
};

struct NamingInput {
    int galleryTab = kJpgTab;
    QString stamp;
    QString drawingPrefix; // non-empty for a measurement drawing
    QString bmpFolder;
    QString jpgFolder;
};
StillNames stillNames(const NamingInput& in);

// The kind of still a chosen file name asks for, by its extension in any
// case: ".bmp", ".jpg" or ".jpeg"; nothing for any other.
std::optional<StillFormat> stillFormatOfPath(const QString& path);

// Replaces the number at the end of a numbered name ("..._00007.jpg").
// Nothing when the name does not end in "_" + digits + extension.
std::optional<QString> withPhotoNumber(const QString& numberedPath, int32_t number);
// The number at the end of a numbered name.
std::optional<int32_t> photoNumberOf(const QString& numberedPath);

} // namespace library
