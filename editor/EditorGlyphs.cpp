/*
 * Draws the editor's button icons as vector shapes at run time rather than loading image files.
 * Each icon is built by a Glyph, which opens a painter on a transparent square pixmap with the
 * shared ink pen; small helpers draw the shapes, and a table maps widget object names to drawing
 * functions. Helpers that change the pen or brush either restore it or set it back, because a
 * glyph is drawn by several helpers in turn on one painter. Colour, line-style, brush-style and
 * tool icons are built by their own functions.
 */
#include "editor/EditorGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>
#include <functional>

namespace editor {

namespace {

// kInk is the outline colour of every glyph; kAccent is used only for the red cross.
const QColor kInk(30, 60, 120);
const QColor kAccent(200, 40, 40);

// done() must be called before the pixmap is used, because it ends the painter that is still
// drawing into it.
class Glyph {
public:
    Glyph() : pixmap_(kGlyphSize, kGlyphSize) {
        pixmap_.fill(Qt::transparent);
        p_.begin(&pixmap_);
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.setBrush(Qt::NoBrush);
    }
    QPainter& p() { return p_; }
    QPixmap done() {
        p_.end();
        return pixmap_;
    }

private:
    QPixmap pixmap_;
    // p_ is declared after pixmap_, so it is destroyed first and stops painting before the pixmap
    // goes away.
    QPainter p_;
};

void arrowHead(QPainter& p, QPointF tip, QPointF from) {
    // Draws a filled triangle whose base runs through `from` and whose half-width is half the tip
    // distance: tip (3,10), from (7,6) gives d=(-4,4), n=(-2,-2) and base corners (5,4) and (9,8).
    const QPointF d = tip - from;
    const QPointF n(-d.y() * 0.5, d.x() * 0.5);
    QPolygonF head;
    head << tip << from + n << from - n;
    // The brush is set only for the head and then restored, so outlines drawn later stay unfilled.
    p.save();
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
    p.restore();
}

void turnArrow(QPainter& p, bool back) {
    QPainterPath path;
    // The two branches are mirror images about x=10, so the back and forward arrows match.
    if (back) {
        path.moveTo(15, 15);
        path.cubicTo(17, 7, 9, 4, 5, 8);
        p.drawPath(path);
        arrowHead(p, QPointF(3, 10), QPointF(7, 6));
    } else {
        path.moveTo(5, 15);
        path.cubicTo(3, 7, 11, 4, 15, 8);
        p.drawPath(path);
        arrowHead(p, QPointF(17, 10), QPointF(13, 6));
    }
}

void magnifier(QPainter& p, const char* sign) {
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
    // The sign string is checked for characters: "-" adds the bar, "+" adds the bar and the
    // upright, "f" a square and "1" a figure one.
    if (std::strchr(sign, '-') || std::strchr(sign, '+'))
        p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (std::strchr(sign, '+'))
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
    if (std::strchr(sign, 'f'))
        p.drawRect(QRectF(5.5, 5.5, 5, 5));
    if (std::strchr(sign, '1')) {
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        p.drawLine(QPointF(6.5, 6.5), QPointF(8, 5));
    }
}

void page(QPainter& p) {
    QPainterPath path;
    path.moveTo(5, 2);
    path.lineTo(12, 2);
    path.lineTo(16, 6);
    path.lineTo(16, 18);
    path.lineTo(5, 18);
    path.closeSubpath();
    // Filled white so the page hides whatever lies beneath it, then the brush is cleared for the
    // shapes that follow.
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
}

void disk(QPainter& p) {
    p.drawRect(QRectF(3, 3, 14, 14));
    p.drawRect(QRectF(6, 3, 8, 5));
    p.drawRect(QRectF(6, 11, 8, 6));
}

void rotation(QPainter& p, bool left) {
    p.drawRect(QRectF(left ? 9 : 3, 9, 8, 8));
    QPainterPath arc;
    if (left) {
        arc.moveTo(13, 6);
        arc.cubicTo(10, 2, 4, 3, 4, 10);
        p.drawPath(arc);
        arrowHead(p, QPointF(4, 13), QPointF(4, 9));
    } else {
        arc.moveTo(7, 6);
        arc.cubicTo(10, 2, 16, 3, 16, 10);
        p.drawPath(arc);
        arrowHead(p, QPointF(16, 13), QPointF(16, 9));
    }
}

void scissors(QPainter& p) {
    p.drawEllipse(QPointF(6, 15), 2.5, 2.5);
    p.drawEllipse(QPointF(14, 15), 2.5, 2.5);
    p.drawLine(QPointF(7.5, 13), QPointF(14, 3));
    p.drawLine(QPointF(12.5, 13), QPointF(6, 3));
}

void twoPages(QPainter& p) {
    p.drawRect(QRectF(3, 3, 9, 11));
    p.setBrush(Qt::white);
    // The front sheet is filled white so it covers the corner of the back sheet.
    p.drawRect(QRectF(8, 7, 9, 11));
    p.setBrush(Qt::NoBrush);
}

void clipboardGlyph(QPainter& p) {
    p.drawRect(QRectF(4, 4, 12, 14));
    // Filled in ink for the clip at the top.
    p.setBrush(kInk);
    p.drawRect(QRectF(7, 2, 6, 3));
    p.setBrush(Qt::NoBrush);
}

void dashedFrame(QPainter& p) {
    // save and restore keep the dashed pen from reaching later shapes, such as the disk drawn over
    // it for ImgBar_SelectSave.
    p.save();
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    p.drawRect(QRectF(3, 4, 14, 12));
    p.restore();
}

void letterA(QPainter& p) {
    // The font change is not restored, so text drawn afterwards on the same painter also uses
    // 15-pixel bold.
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, QStringLiteral("A"));
}

void exitDoor(QPainter& p) {
    p.drawRect(QRectF(3, 3, 8, 14));
    p.drawLine(QPointF(9, 10), QPointF(17, 10));
    arrowHead(p, QPointF(18, 10), QPointF(14, 10));
}

void crossOut(QPainter& p) {
    p.save();
    // A thicker red pen so the cross stands out over a page drawn in ink.
    p.setPen(QPen(kAccent, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
    p.restore();
}

// A small picture with a filter's look, for the processing buttons.
void filterSample(QPainter& p, const char* kind) {
    // A kind without its own gradient, such as "binary" or "edge", gets the default warm-to-blue
    // fill before its overlay is painted.
    const QRectF r(3, 3, 14, 14);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    if (std::strcmp(kind, "grey") == 0) {
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, Qt::black);
    } else if (std::strcmp(kind, "complement") == 0) {
        g.setColorAt(0, QColor(40, 200, 220));
        g.setColorAt(1, QColor(230, 80, 30));
    } else {
        g.setColorAt(0, QColor(240, 200, 120));
        g.setColorAt(1, QColor(60, 120, 200));
    }
    p.fillRect(r, g);
    p.drawRect(r);
    if (std::strcmp(kind, "binary") == 0) {
        p.fillRect(QRectF(3, 3, 7, 14), Qt::black);
        p.fillRect(QRectF(10, 3, 7, 14), Qt::white);
        p.drawRect(r);
    } else if (std::strcmp(kind, "edge") == 0 || std::strcmp(kind, "highpass") == 0) {
        // "edge" and "highpass" both blank the swatch to black and differ only in the ring's
        // width: 1.0 against 2.0.
        p.fillRect(r, Qt::black);
        p.save();
        p.setPen(QPen(Qt::white, std::strcmp(kind, "edge") == 0 ? 1.0 : 2.0));
        p.drawEllipse(QPointF(10, 10), 4.5, 4.5);
        p.restore();
    }
}

struct NamedGlyph {
    const char* name;
    std::function<void(QPainter&)> draw;
};

// Keys must match the widgets' object names exactly as written; the lookup is a linear strcmp
// scan, and ImaPro_Original_Btn and ImgBar_Undo share one drawing.
const NamedGlyph kGlyphs[] = {
    // Image processing.
    {"ImaPro_Original_Btn", [](QPainter& p) { turnArrow(p, true); }},
    {"ImaPro_GrayLevel_Btn", [](QPainter& p) { filterSample(p, "grey"); }},
    {"ImaPro_EdgeDetection_Btn", [](QPainter& p) { filterSample(p, "edge"); }},
    {"ImaPro_HightPassFilter_Btn", [](QPainter& p) { filterSample(p, "highpass"); }},
    {"ImaPro_Binary_Btn", [](QPainter& p) { filterSample(p, "binary"); }},
    {"ImaPro_Complement_Btn", [](QPainter& p) { filterSample(p, "complement"); }},
    {"ImaPro_Exit_Btn", exitDoor},
    // The editor's first toolbar.
    {"ImgBar_NormalMode",
     [](QPainter& p) {
         // The same pointer outline as the default case of drawStyleGlyph; changing one should
         // change the other.
         QPainterPath arrow;
         arrow.moveTo(6, 2);
         arrow.lineTo(6, 16);
         arrow.lineTo(9.5, 12.5);
         arrow.lineTo(12, 18);
         arrow.lineTo(14, 17);
         arrow.lineTo(11.5, 11.5);
         arrow.lineTo(16, 11.5);
         arrow.closeSubpath();
         p.setBrush(Qt::white);
         p.drawPath(arrow);
     }},
    {"ImgBar_Move",
     [](QPainter& p) {
         p.drawLine(QPointF(10, 2), QPointF(10, 18));
         p.drawLine(QPointF(2, 10), QPointF(18, 10));
         arrowHead(p, QPointF(10, 1.5), QPointF(10, 5));
         arrowHead(p, QPointF(10, 18.5), QPointF(10, 15));
         arrowHead(p, QPointF(1.5, 10), QPointF(5, 10));
         arrowHead(p, QPointF(18.5, 10), QPointF(15, 10));
     }},
    {"ImgBar_NewFile", page},
    {"ImgBar_Save", disk},
    {"ImgBar_RotateLeft", [](QPainter& p) { rotation(p, true); }},
    {"ImgBar_RotateRight", [](QPainter& p) { rotation(p, false); }},
    {"ImgBar_ZoomFit", [](QPainter& p) { magnifier(p, "f"); }},
    {"ImgBar_ZoomIn", [](QPainter& p) { magnifier(p, "+"); }},
    {"ImgBar_ZoomOut", [](QPainter& p) { magnifier(p, "-"); }},
    {"ImgBar_Undo", [](QPainter& p) { turnArrow(p, true); }},
    {"ImgBar_Redo", [](QPainter& p) { turnArrow(p, false); }},
    {"ImgBar_DeleteToolBar",
     [](QPainter& p) {
         page(p);
         crossOut(p);
     }},
    {"ImgBar_ExitToolBar", exitDoor},
    // The second toolbar.
    {"ImgBar_OriginalFit", [](QPainter& p) { magnifier(p, "1"); }},
    {"ImgBar_Text", letterA},
    {"ImgBar_TextBgTransparent",
     [](QPainter& p) {
         // A 4x4 grid of 3.5-pixel cells with grey where x+y is even, so 8 of the 16 cells are
         // grey.
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 4; ++x)
                 if ((x + y) % 2 == 0)
                     p.fillRect(QRectF(3 + 3.5 * x, 3 + 3.5 * y, 3.5, 3.5), QColor(190, 190, 190));
         p.drawRect(QRectF(3, 3, 14, 14));
     }},
    {"ImgBar_SelectRang", dashedFrame},
    {"ImgBar_Cut", scissors},
    {"ImgBar_Copy", twoPages},
    {"ImgBar_Paste", clipboardGlyph},
    {"ImgBar_SelectSave",
     [](QPainter& p) {
         dashedFrame(p);
         p.save();
         // The translation is given after the scale, so it is in scaled units: the disk's corner
         // (3,3) lands at (13*0.6, 13*0.6) = (7.8, 7.8).
         p.scale(0.6, 0.6);
         p.translate(10, 10);
         disk(p);
         p.restore();
     }},
};

} // namespace

// An unknown object name still gets an icon: a plain square outline.
QPixmap buttonGlyph(const char* objectName) {
    Glyph g;
    for (const NamedGlyph& n : kGlyphs)
        if (std::strcmp(n.name, objectName) == 0) {
            n.draw(g.p());
            return g.done();
        }
    g.p().drawRect(QRectF(4, 4, 12, 12));
    return g.done();
}

// Any name other than the two text colours gets the pen-over-swatch drawing.
QPixmap colourGlyph(const QColor& colour, const char* objectName) {
    Glyph g;
    QPainter& p = g.p();
    if (std::strcmp(objectName, "ImgBar_TextColor") == 0) {
        letterA(p);
        p.fillRect(QRectF(3, 15, 14, 4), colour);
    } else if (std::strcmp(objectName, "ImgBar_TextBgColor") == 0) {
        p.fillRect(QRectF(3, 3, 14, 14), colour);
        p.drawRect(QRectF(3, 3, 14, 14));
        letterA(p);
    } else {
        // A pen over a swatch of the drawing colour.
        p.fillRect(QRectF(2, 13, 16, 5), colour);
        p.drawRect(QRectF(2, 13, 16, 5));
        p.drawLine(QPointF(6, 11), QPointF(14, 3));
        p.drawLine(QPointF(8, 11), QPointF(16, 3));
    }
    return g.done();
}

QPixmap lineStyleGlyph(const LineStyleItem& item) {
    // Made without Glyph, so there is no antialiasing and the size is 40x12; FlatCap stops the
    // line ends from running past x=2 and x=38.
    QPixmap pm(40, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, item.penWidth, item.penStyle, Qt::FlatCap));
    p.drawLine(QPointF(2, 6), QPointF(38, 6));
    return pm;
}

QPixmap brushStyleGlyph(const BrushStyleItem& item) {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(QBrush(Qt::black, item.brushStyle));
    p.setPen(QPen(Qt::black, 1));
    // Half-pixel corners place the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    p.drawRect(QRectF(3.5, 3.5, 13, 13));
    return g.done();
}

QPixmap drawStyleGlyph(EditTool tool) {
    Glyph g;
    QPainter& p = g.p();
    switch (tool) {
    case EditTool::Sketch: {
        QPainterPath path;
        path.moveTo(3, 14);
        path.cubicTo(6, 2, 9, 18, 12, 8);
        path.cubicTo(14, 3, 16, 8, 17, 5);
        p.drawPath(path);
        break;
    }
    case EditTool::Line:
        p.drawLine(QPointF(3, 16), QPointF(17, 4));
        break;
    case EditTool::Circle:
        p.drawEllipse(QPointF(10, 10), 7, 7);
        break;
    case EditTool::Ellipse:
        p.drawEllipse(QRectF(2, 5, 16, 10));
        break;
    case EditTool::Square:
        p.drawRect(QRectF(4, 4, 12, 12));
        break;
    case EditTool::Rectangle:
        p.drawRect(QRectF(2, 5, 16, 10));
        break;
    case EditTool::Polygon: {
        QPolygonF poly;
        poly << QPointF(4, 16) << QPointF(3, 7) << QPointF(10, 3) << QPointF(17, 8)
             << QPointF(14, 16);
        p.drawPolygon(poly);
        break;
    }
    // Any tool code without its own case, not only None, gets the pointer arrow.
    default: { // "None": the plain pointer
        QPainterPath arrow;
        arrow.moveTo(6, 2);
        arrow.lineTo(6, 16);
        arrow.lineTo(9.5, 12.5);
        arrow.lineTo(12, 18);
        arrow.lineTo(14, 17);
        arrow.lineTo(11.5, 11.5);
        arrow.lineTo(16, 11.5);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    }
    return g.done();
}

} // namespace editor
