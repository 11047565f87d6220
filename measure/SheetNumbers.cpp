/*
 * Converts between table cell texts and spreadsheet numbers shown with a fixed count of decimals.
 * sheetNumberOf accepts a text only when printing its parsed value back with its own decimals
 * gives exactly that text. sheetNumberFormat and decimalsOfNumberFormat map a decimal count to a
 * "0.000"-style code and back. sheetNumberText and showCellDecimals rewrite values read from a
 * workbook with their cells' decimals. The one C-locale printing helper serves both the parse
 * check and the writing, so the two agree.
 */
#include "measure/SheetNumbers.h"

#include <algorithm>
#include <cmath>

namespace measure {

namespace {

// A double keeps 15 decimal digits exactly, so longer numbers would not read back as written.
constexpr int kMaxSignificantDigits = 15;
constexpr int kMaxDecimals = 15;

// Qt's printf takes the C locale's decimal point whatever the process's
// locale is.
QString fixed(double value, int decimals) {
    return QString::asprintf("%.*f", decimals, value);
}

} // namespace

std::optional<SheetNumber> sheetNumberOf(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    // Rejects ".5", "-" and "007", but "0.5" passes.
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0'))
        return std::nullopt;
    int decimals = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        // Capped at 16 so that a long run of digits still fits an int and is still rejected below.
        decimals = int(std::min<qsizetype>(i - fracStart, kMaxDecimals + 1));
        // "5." has a point with no digits after it.
        if (decimals == 0)
            return std::nullopt;
    }
    // Any other character, such as a blank, an exponent or a plus, stops the scan before the end.
    if (i != n || decimals > kMaxDecimals)
        return std::nullopt;
    // Significant digits: all digits less the leading zeros.
    int significant = 0;
    bool leading = true;
    // For example, "0.0012" counts 2 digits and "100.50" counts 5, since trailing zeros are
    // significant.
    for (qsizetype k = intStart; k < n; ++k) {
        if (text[k] == u'.')
            continue;
        if (leading && text[k] == u'0')
            continue;
        leading = false;
        ++significant;
    }
    if (significant > kMaxSignificantDigits)
        return std::nullopt;
    SheetNumber number;
    bool ok = false;
    number.value = text.toDouble(&ok); // the C locale's notation, as written
    number.decimals = decimals;
    if (!ok)
        return std::nullopt;
    // A negative zero shows as "0" in a spreadsheet: keep "-0.000" a text.
    if (number.value == 0 && text.startsWith(u'-'))
        return std::nullopt;
    // The round trip decides: "2.50" parses to 2.5 and prints back as "2.50", so it is accepted
    // with 2 decimals.
    if (fixed(number.value, decimals) != text)
        return std::nullopt;
    return number;
}

QByteArray sheetNumberFormat(int decimals) {
    QByteArray code("0");
    // Negative counts give "0", and more than 15 decimals are cut to 15. For example, 3 gives
    // "0.000".
    if (decimals > 0)
        code += '.' + QByteArray(std::min(decimals, kMaxDecimals), '0');
    return code;
}

int decimalsOfNumberFormat(const QString& code) {
    if (code == QLatin1String("0"))
        return 0;
    // "0." alone, anything longer than 17 characters, and codes not starting with "0." are no
    // fixed format.
    if (!code.startsWith(QLatin1String("0.")) || code.size() < 3 || code.size() > 2 + kMaxDecimals)
        return -1;
    for (qsizetype i = 2; i < code.size(); ++i)
        if (code[i] != u'0')
            return -1;
    return int(code.size() - 2);
}

QString sheetNumberText(double value, int decimals) {
    // Values of 1e15 or more, non-finite values and negative decimals fall back to 15 significant
    // digits, so (10, −1) gives "10" while (10, 3) gives "10.000".
    if (decimals >= 0 && decimals <= kMaxDecimals && std::isfinite(value) &&
        std::fabs(value) < 1e15)
        return fixed(value, decimals);
    return QString::number(value, 'g', 15);
}

void showCellDecimals(QList<QStringList>& sheet, const CellDecimals& cells) {
    for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
        const auto [row, column] = it.key();
        // Cells outside the sheet are skipped.
        if (row < 0 || row >= sheet.size() || column < 0 || column >= sheet[row].size())
            continue;
        QString& text = sheet[row][column];
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Texts that do not parse as numbers stay as they were.
        if (ok)
            text = sheetNumberText(value, it.value());
    }
}

} // namespace measure
