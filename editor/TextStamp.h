#pragma once

// The text tool's settings and the step that writes the text box into the
// picture: the box's rectangle filled with the background colour (unless
// the background is transparent), then each line at the box's offset from
// the view's corner, one line step apart.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

namespace editor {

struct TextSettings {
    QColor color{Qt::black};
    QColor background{Qt::white};
    bool transparent = false;
    int points = 8; // the size chosen in the size box
};

// The font of the box and of the written text, at a pixel height, so the
// box on screen and the text in the picture have the same size.
QFont textFont(int pixelHeight);

// Writes `text` (lines split at line breaks) into `canvas`. `box` is in
// panel coordinates and `viewTopLeft` where the view sits in the panel.
// False, and nothing drawn, when the text is empty.
bool stampText(QImage& canvas, QRect box, QPoint viewTopLeft, const QString& text,
               const TextSettings& settings);

// The lines of a text as the box shows them.
QStringList textLines(const QString& text);

} // namespace editor
