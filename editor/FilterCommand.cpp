/*
 * Runs one filter on a still file with no window. It parses the filter spec, checks the output
 * extension, checks that the input is a regular file starting with a BMP or JPEG signature, reads
 * it, filters it, writes it with the writer matching the extension, and prints the output's
 * absolute path. Each failure writes one "kq:" line to err and returns a FilterExit code: usage
 * for the spec or extension, input for reading or filtering, write for saving. The checks run in
 * this order, so a bad filter name is reported before any file is opened.
 */
#include "editor/FilterCommand.h"

#include "camera/StillFiles.h"
#include "measure/PictureReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace editor {

namespace {

struct FilterName {
    const char* name;
    ProcMode mode;
};
// Each name is compared whole and exactly against the text before '='.
constexpr FilterName kFilters[] = {
    {"grey", ProcMode::Grey},     {"complement", ProcMode::Complement}, {"edge", ProcMode::Edge},
    {"binary", ProcMode::Binary}, {"highpass", ProcMode::HighPass},
};

// why may be null when the caller wants no reason.
void tell(QString* why, const QString& text) {
    if (why)
        *why = text;
}

enum class OutKind { None, Bmp, Jpeg };

// The suffix is compared in lower case: "OUT.JPG" gives Jpeg, and "out.png" gives None.
OutKind outKind(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return OutKind::Bmp;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return OutKind::Jpeg;
    return OutKind::None;
}

// Only BMP and JPEG stills are taken in, by their first bytes.
bool startsAsStill(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        tell(why, f.errorString());
        return false;
    }
    // Up to three bytes are read. JPEG needs all three and BMP needs two, so a file shorter than
    // two bytes passes neither.
    const QByteArray head = f.read(3);
    const bool jpeg = head.size() == 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8 &&
                      uchar(head[2]) == 0xFF;
    const bool bmp = head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
    if (!jpeg && !bmp)
        tell(why, QStringLiteral("not a BMP or JPEG still"));
    return jpeg || bmp;
}

} // namespace

std::optional<FilterSpec> parseFilterSpec(const QString& text, QString* why) {
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? text : text.left(eq);
    const FilterName* found = nullptr;
    for (const FilterName& f : kFilters)
        if (name == QLatin1String(f.name))
            found = &f;
    if (!found) {
        tell(why, QStringLiteral("unknown filter \"%1\" (grey, complement=P, edge, binary=P, "
                                 "highpass)")
                      .arg(text));
        return std::nullopt;
    }
    FilterSpec spec{found->mode, 0};
    // A mode without a parameter refuses any '=', even an empty one as in "edge=".
    if (!usesParameter(spec.mode)) {
        if (eq >= 0) {
            tell(why, QStringLiteral("%1 takes no value").arg(name));
            return std::nullopt;
        }
        return spec;
    }
    // One to three digits, then at most 255. "binary=127" gives 127, while "binary=300",
    // "binary=0127" and "binary=" are refused.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,3}$"));
    const QString value = eq < 0 ? QString() : text.mid(eq + 1);
    if (!number.match(value).hasMatch() || value.toInt() > 255) {
        tell(why, QStringLiteral("%1 needs a value 0..255, as in %1=127").arg(name));
        return std::nullopt;
    }
    spec.parameter = value.toInt();
    return spec;
}

int runFilterCommand(const QString& filter, const QString& input, const QString& output,
                     QTextStream& out, QTextStream& err) {
    QString why;
    const std::optional<FilterSpec> spec = parseFilterSpec(filter, &why);
    if (!spec) {
        err << "kq: " << why << '\n';
        return kFilterUsage;
    }
    const OutKind kind = outKind(output);
    if (kind == OutKind::None) {
        err << "kq: the filtered still must end in .bmp, .jpg or .jpeg: " << output << '\n';
        return kFilterUsage;
    }
    // A pipe or a device could keep the reader waiting; a still is a file.
    if (!QFileInfo(input).isFile()) {
        err << "kq: " << input << " is not a file\n";
        return kFilterInput;
    }
    if (!startsAsStill(input, &why)) {
        err << "kq: cannot read " << input << ": " << why << '\n';
        return kFilterInput;
    }
    const QImage picture = measure::readPictureFile(input, &why);
    if (picture.isNull()) {
        err << "kq: cannot read " << input << ": " << why << '\n';
        return kFilterInput;
    }
    const QImage result = filtered(picture, spec->mode, spec->parameter);
    // A null image from the filter is reported as lack of memory.
    if (result.isNull()) {
        err << "kq: not enough memory to filter " << input << '\n';
        return kFilterInput;
    }
    const camera::FileResult written =
        kind == OutKind::Bmp ? camera::writeBmpFile(output, result)
                             : camera::writeJpgFile(output, result, kFilterJpegQuality);
    if (!written) {
        err << "kq: " << written.message << '\n';
        return kFilterWrite;
    }
    // The path is printed only after a successful write, and flushed before returning.
    out << QFileInfo(output).absoluteFilePath() << '\n';
    out.flush();
    return kFilterOk;
}

} // namespace editor
