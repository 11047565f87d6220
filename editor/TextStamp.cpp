/*
 * Draws the text box's contents onto a picture line by line. It uses the same pixel height and
 * line step that growTextBox sizes the box with, so the stamped lines fall where the box made
 * room. Unless settings.transparent is set, the whole box is filled with the background first.
 */
#include "editor/TextStamp.h"

#include "editor/TextBoxGeometry.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>

namespace editor {

QFont textFont(int pixelHeight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelHeight));
    return font;
}

QStringList textLines(const QString& text) {
    // CRLF comes first among the alternatives, so it counts as one break rather than two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2029|\u2028"));
    return text.split(breaks);
}

bool stampText(QImage& canvas, QRect box, QPoint viewTopLeft, const QString& text,
               const TextSettings& settings) {
    if (text.isEmpty() || canvas.isNull())
        return false;
    const int pixelHeight = textPixelHeight(settings.points);
    // The box is kept in panel coordinates; subtracting the view's top-left reverses the addition
    // made in placeTextBox.
    const QPoint at = box.topLeft() - viewTopLeft;
    QPainter painter(&canvas);
    painter.setPen(Qt::NoPen);
    if (!settings.transparent)
        painter.fillRect(QRect(at, box.size()), settings.background);
    painter.setFont(textFont(pixelHeight));
    painter.setPen(settings.color);
    const int step = textLineStep(pixelHeight);
    const QStringList lines = textLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        // Each line's cell starts at its top, as in the box.
        const QRect cell(at.x(), at.y() + i * step, std::max(1, canvas.width() - at.x()), step);
        // Line i's cell starts i steps below the box top, and TextDontClip lets text run past the
        // cell.
        painter.drawText(cell,
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine |
                             Qt::TextDontClip,
                         lines[i]);
    }
    return true;
}

} // namespace editor
