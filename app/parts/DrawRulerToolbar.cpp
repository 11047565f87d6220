/*
 * Builds the toolbar of the drawing and measuring mode and paints every icon at run time with
 * QPainter on 20-pixel pixmaps. kindIcon draws one glyph per shape kind and supplies both the
 * shape menu and the DrawStyle button, which showKind keeps in step with the checked menu item.
 * drawRulerTexts lists which object gets which translated text in which property. applyTexts runs
 * that list over the toolbar, whose buttons and menu items carry the matching object names.
 */
#include "app/parts/DrawRulerToolbar.h"
#include "app/parts/ToolButtons.h"

#include "measure/Shapes.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace app {

namespace {

// Every glyph below is drawn in this 20 by 20 coordinate space.
constexpr int kIcon = 20;
constexpr int kButton = 30; // one row of buttons in the 36-pixel band

// Ink is for outlines, paper for light fills, and accent for marks and the clear cross.
const QColor kInk(30, 60, 120);
const QColor kPaper(250, 250, 245);
const QColor kAccent(200, 40, 40);

// An icon with a painter already set up for a thin dark line.
class Glyph {
public:
    // pixmap_ is declared before p_, so it exists when the body begins painting on it. done() must
    // be called before the picture is used, since it ends the painter.
    Glyph() : pixmap_(kIcon, kIcon) {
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
    QPainter p_;
};

// Draws a bar across each end of segment a-b, perpendicular to it and reaching half on each side.
// A zero-length segment draws nothing rather than dividing by zero. For a=(4,15), b=(16,5) and
// half 3.5: d=(12,-10), length ≈15.6, n≈(2.24, 2.69).
void bars(QPainter& p, QPointF a, QPointF b, double half) {
    const QPointF d = b - a;
    const double l = std::hypot(d.x(), d.y());
    if (l == 0)
        return;
    const QPointF n(-d.y() / l * half, d.x() / l * half);
    p.drawLine(a - n, a + n);
    p.drawLine(b - n, b + n);
}

// A kind not handled below falls to default and returns a blank transparent icon.
QPixmap kindIcon(int kind) {
    using namespace measure;
    Glyph g;
    QPainter& p = g.p();
    switch (kind) {
    case ST_None: { // the plain pointer
        QPainterPath arrow;
        arrow.moveTo(5, 2);
        arrow.lineTo(5, 16);
        arrow.lineTo(9, 12);
        arrow.lineTo(12, 18);
        arrow.lineTo(14, 17);
        arrow.lineTo(11, 11);
        arrow.lineTo(16, 11);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case ST_Line:
        p.drawLine(QPointF(3, 16), QPointF(17, 4));
        break;
    case ST_AuxiliaryLine:
        p.drawLine(QPointF(4, 15), QPointF(16, 5));
        bars(p, {4, 15}, {16, 5}, 3.5);
        break;
    case ST_NodeLine:
    // Node line and multi line share one polyline. The node line rings its four points, and the
    // multi line puts end bars on each of its three segments.
    case ST_MultiLine: {
        const QPointF pts[] = {{2, 15}, {7, 6}, {13, 13}, {18, 4}};
        p.drawPolyline(pts, 4);
        if (kind == ST_NodeLine) {
            for (const QPointF& q : pts)
                p.drawEllipse(q, 1.6, 1.6);
        } else {
            for (int i = 0; i < 3; ++i)
                bars(p, pts[i], pts[i + 1], 2);
        }
        break;
    }
    case ST_2PointsCircle:
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
        break;
    // The three red dots lie on the circle itself: each is about 7.5 from (10,10), for example
    // (15.3,4.7) with dx = 5.3 and dy = -5.3.
    case ST_3PointsCircle:
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        p.setBrush(kAccent);
        for (const QPointF& q : {QPointF(2.5, 10), QPointF(15.3, 4.7), QPointF(13.7, 16.5)})
            p.drawEllipse(q, 1.5, 1.5);
        break;
    case ST_Arc:
    case ST_Arch: {
        const QRectF box(2, 4, 16, 16);
        // Qt arc angles are in sixteenths of a degree, so this draws 30° to 150° counter-clockwise
        // on the circle of radius 8 around (10,12). a ≈ (16.9, 8) and b ≈ (3.1, 8) are its two
        // ends.
        p.drawArc(box, 30 * 16, 120 * 16);
        const QPointF c = box.center();
        const QPointF a(c.x() + 8 * std::cos(M_PI / 6), c.y() - 8 * std::sin(M_PI / 6));
        const QPointF b(c.x() - 8 * std::cos(M_PI / 6), c.y() - 8 * std::sin(M_PI / 6));
        // The arc kind joins both ends to the centre as a sector, and the arch kind closes them
        // with the chord.
        if (kind == ST_Arc) {
            p.drawLine(c, a);
            p.drawLine(c, b);
        } else {
            p.drawLine(a, b);
        }
        break;
    }
    case ST_Ellipse:
        p.drawEllipse(QRectF(2, 5, 16, 10));
        break;
    case ST_Square: {
        const QPointF pts[] = {{10, 2}, {18, 10}, {10, 18}, {2, 10}};
        p.drawPolygon(pts, 4);
        break;
    }
    case ST_Rectangle:
        p.drawRect(QRectF(2.5, 5.5, 15, 9));
        break;
    case ST_3PointsAngle:
    case ST_3PointsFillet:
        // Angle and fillet share two legs meeting at (3,17), the centre of the arc box. 52° is
        // about the second leg's slope, atan(14/11) ≈ 51.8°, so the angle marks the inside and the
        // fillet the span from there to 180°.
        p.drawLine(QPointF(3, 17), QPointF(18, 17));
        p.drawLine(QPointF(3, 17), QPointF(14, 3));
        if (kind == ST_3PointsAngle)
            p.drawArc(QRectF(-4, 10, 14, 14), 0, 52 * 16);
        else
            p.drawArc(QRectF(-4, 10, 14, 14), 52 * 16, 128 * 16);
        break;
    case ST_4PointsAngle:
        p.drawLine(QPointF(2, 16), QPointF(18, 12));
        p.drawLine(QPointF(4, 3), QPointF(15, 19));
        break;
    case ST_Polygon: {
        const QPointF pts[] = {{10, 2}, {18, 8}, {15, 18}, {5, 18}, {2, 8}};
        p.drawPolygon(pts, 5);
        break;
    }
    default:
        break;
    }
    return g.done();
}

QPixmap lockIcon() {
    Glyph g;
    QPainter& p = g.p();
    // A shackle arc over a filled body, painted after it so the body covers the shackle's lower
    // ends.
    p.drawArc(QRectF(6, 2, 8, 10), 0, 180 * 16);
    p.drawLine(QPointF(6, 7), QPointF(6, 9));
    p.drawLine(QPointF(14, 7), QPointF(14, 9));
    p.setBrush(QColor(230, 190, 60));
    p.drawRoundedRect(QRectF(4, 9, 12, 9), 1.5, 1.5);
    return g.done();
}

QPixmap folderIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(QColor(240, 200, 110));
    QPainterPath f;
    f.moveTo(2, 5);
    f.lineTo(8, 5);
    f.lineTo(10, 7);
    f.lineTo(18, 7);
    f.lineTo(18, 17);
    f.lineTo(2, 17);
    f.closeSubpath();
    p.drawPath(f);
    return g.done();
}

QPixmap saveIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(QColor(90, 130, 200));
    p.drawRect(QRectF(3, 3, 14, 14));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 3, 8, 5));
    p.drawRect(QRectF(5.5, 11, 9, 6));
    return g.done();
}

QPixmap copyIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 2.5, 10, 12));
    p.drawRect(QRectF(7.5, 5.5, 10, 12));
    return g.done();
}

QPixmap rulerIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(QColor(250, 230, 150));
    p.drawRect(QRectF(1.5, 7.5, 17, 7));
    // Ticks stand at x = 4, 7, 10, 13 and 16. Odd x reaches down to 12 and even x to 10, so 7 and
    // 13 are the long ones.
    for (int x = 4; x < 18; x += 3)
        p.drawLine(QPointF(x, 7.5), QPointF(x, x % 2 ? 12 : 10));
    return g.done();
}

QPixmap labelIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(2.5, 4.5, 15, 11), Qt::AlignCenter, QStringLiteral("L="));
    return g.done();
}

QPixmap overlapIcon() {
    Glyph g;
    QPainter& p = g.p();
    p.drawRect(QRectF(2.5, 2.5, 10, 10));
    p.drawEllipse(QRectF(7.5, 7.5, 10, 10));
    return g.done();
}

// back mirrors the glyph left to right: the curve ends at x=4 for undo and x=16 for redo, and dir
// turns both arrowhead strokes to match.
QPixmap turnIcon(bool back) {
    Glyph g;
    QPainter& p = g.p();
    QPainterPath arc;
    arc.moveTo(back ? 16 : 4, 15);
    arc.cubicTo(back ? 16 : 4, 5, back ? 6 : 14, 4, back ? 4 : 16, 9);
    p.drawPath(arc);
    const double tip = back ? 4 : 16;
    const double dir = back ? 1 : -1;
    p.drawLine(QPointF(tip, 9), QPointF(tip + dir * 4, 8));
    p.drawLine(QPointF(tip, 9), QPointF(tip + dir * 1, 5));
    return g.done();
}

QPixmap clearIcon() {
    Glyph g;
    QPainter& p = g.p();
    // This icon replaces the thin ink pen with a thicker accent pen.
    p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
    return g.done();
}

QPixmap colourIcon(uint32_t colour) {
    Glyph g;
    QPainter& p = g.p();
    // The lowest byte is red, the next green and the third blue, so the 0x0000FF used in the
    // constructor paints red 255, green 0, blue 0.
    p.setBrush(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 2, 2);
    return g.done();
}

// A red sample of a pen style on white, as the pen-style box shows it.
QPixmap penSample(int style) {
    // Indexed by style minus one. Styles 6 and 7 reuse the solid pattern and differ only in width.
    static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                           Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine,
                                           Qt::SolidLine};
    QPixmap sample(46, 12);
    sample.fill(Qt::white);
    QPainter p(&sample);
    // Style 7 is 3 pixels wide, 6 is 2 and every other style 1. Through the clamp, a style below 1
    // or above 7 draws a 1-pixel solid line.
    const int width = style == 7 ? 3 : style == 6 ? 2 : 1;
    p.setPen(QPen(Qt::red, width, kStyles[std::clamp(style, 1, 7) - 1], Qt::FlatCap));
    p.drawLine(3, 6, 43, 6);
    return sample;
}

} // namespace

QPixmap shapeKindIcon(int kind) {
    return kindIcon(kind);
}

std::span<const lang::TextBinding> drawRulerTexts() {
    // Each entry names an object, its translation key and the property that takes the text: tool
    // tips for the buttons, captions for the shape items. The static array keeps the returned span
    // valid.
    static const lang::TextBinding kTexts[] = {
        {"DrawRulerTB_LockFrame", "DrawRulerTB_LockFrame->Hint", "toolTip"},
        {"DrawRulerTB_LoadImage", "DrawRulerTB_LoadImage->Hint", "toolTip"},
        {"DrawRulerTB_SaveImage", "DrawRulerTB_SaveImage->Hint", "toolTip"},
        {"DrawRulerTB_CopyImage", "DrawRulerTB_CopyImage->Hint", "toolTip"},
        {"DrawRulerTB_SetScale", "DrawRulerTB_SetScale->Hint", "toolTip"},
        {"DrawRulerTB_SetShowInfo", "DrawRulerTB_SetShowInfo->Hint", "toolTip"},
        {"DrawRulerTB_DrawStyle", "DrawRulerTB_DrawStyle->Hint", "toolTip"},
        {"DrawRulerTB_Overlap", "DrawRulerTB_Overlap->Hint", "toolTip"},
        {"DrawRulerTB_Undo", "DrawRulerTB_Undo->Hint", "toolTip"},
        {"DrawRulerTB_Redo", "DrawRulerTB_Redo->Hint", "toolTip"},
        {"DrawRulerTB_PenStyle", "DrawRulerTB_PenStyle->Hint", "toolTip"},
        {"DrawRulerTB_SetColor", "DrawRulerTB_SetColor->Hint", "toolTip"},
        {"DrawRulerTB_ClearFrame", "DrawRulerTB_ClearFrame->Hint", "toolTip"},
        {"ST_None", "ST_None->Caption", "text"},
        {"ST_Line", "ST_Line->Caption", "text"},
        {"ST_AuxiliaryLine", "ST_AuxiliaryLine->Caption", "text"},
        {"ST_NodeLine", "ST_NodeLine->Caption", "text"},
        {"ST_MultiLine", "ST_MultiLine->Caption", "text"},
        {"ST_2PointsCircle", "ST_2PointsCircle->Caption", "text"},
        {"ST_3PointsCircle", "ST_3PointsCircle->Caption", "text"},
        {"ST_Arc", "ST_Arc->Caption", "text"},
        {"ST_Arch", "ST_Arch->Caption", "text"},
        {"ST_Ellipse", "ST_Ellipse->Caption", "text"},
        {"ST_Square", "ST_Square->Caption", "text"},
        {"ST_Rectangle", "ST_Rectangle->Caption", "text"},
        {"ST_3PointsAngle", "ST_3PointsAngle->Caption", "text"},
        {"ST_3PointsFillet", "ST_3PointsFillet->Caption", "text"},
        {"ST_4PointsAngle", "ST_4PointsAngle->Caption", "text"},
        {"ST_Polygon", "ST_Polygon->Caption", "text"},
    };
    return kTexts;
}

DrawRulerToolbar::DrawRulerToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("DrawRuler_ToolBar"));
    setMovable(false);
    setFloatable(false);
    // Margins, spacing and the stylesheet padding are all zeroed, so the buttons sit in the band
    // without gaps.
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    setStyleSheet(QStringLiteral("QToolBar { border: none; padding: 0px; spacing: 0px; }"));
    setIconSize(QSize(kIcon, kIcon));

    // Lock frame, load image and overlap are checkable toggles, and the other buttons act on a
    // click.
    LockFrame = addButton("DrawRulerTB_LockFrame", lockIcon(), true);
    LoadImage = addButton("DrawRulerTB_LoadImage", folderIcon(), true);
    SaveImage = addButton("DrawRulerTB_SaveImage", saveIcon(), false);
    CopyImage = addButton("DrawRulerTB_CopyImage", copyIcon(), false);
    addSeparator();
    SetScale = addButton("DrawRulerTB_SetScale", rulerIcon(), false);
    SetShowInfo = addButton("DrawRulerTB_SetShowInfo", labelIcon(), false);
    DrawStyle = addButton("DrawRulerTB_DrawStyle", kindIcon(measure::ST_Line), false);
    // DrawStyle is ten pixels wider than the others and opens its menu on a plain click.
    DrawStyle->setFixedSize(kButton + 10, kButton);
    DrawStyle->setPopupMode(QToolButton::InstantPopup);
    DrawStyleMenu = new QMenu(this);
    DrawStyleMenu->setObjectName(QStringLiteral("TntPM_DrawStyle"));
    static const char* const kItemNames[] = {
        "ST_None",         "ST_Line",          "ST_AuxiliaryLine", "ST_NodeLine",
        "ST_MultiLine",    "ST_2PointsCircle", "ST_3PointsCircle", "ST_Arc",
        "ST_Arch",         "ST_Ellipse",       "ST_Square",        "ST_Rectangle",
        "ST_3PointsAngle", "ST_3PointsFillet", "ST_4PointsAngle",  "ST_Polygon"};
    // kItemNames and StyleItems are indexed by kind, so both must cover every kind below
    // kShapeKindCount. Each item's data is its kind, which showKind compares.
    for (int kind = 0; kind < measure::kShapeKindCount; ++kind) {
        QAction* a =
            DrawStyleMenu->addAction(kindIcon(kind), measure::shapeCaption(kind).trimmed());
        a->setObjectName(QLatin1String(kItemNames[kind]));
        a->setData(kind);
        a->setCheckable(true);
        StyleItems[size_t(kind)] = a;
        // A separator after the pointer item sets it apart from the drawing shapes.
        if (kind == measure::ST_None)
            DrawStyleMenu->addSeparator();
    }
    DrawStyle->setMenu(DrawStyleMenu);
    Overlap = addButton("DrawRulerTB_Overlap", overlapIcon(), true);
    Undo = addButton("DrawRulerTB_Undo", turnIcon(true), false);
    Redo = addButton("DrawRulerTB_Redo", turnIcon(false), false);
    addSeparator();
    PenStyle = new QComboBox(this);
    PenStyle->setObjectName(QStringLiteral("DrawRulerTB_PenStyle"));
    PenStyle->setIconSize(QSize(46, 12));
    PenStyle->setFixedHeight(kButton - 4);
    static const char* const kPenNames[] = {"psSolid",      "psDash",   "psDot",   "psDashDot",
                                            "psDashDotDot", "psSolid2", "psSolid3"};
    // Items carry no text, only the sample icon, and their data is the pen's name in the same
    // order as styles 1 to 7.
    for (int style = 1; style <= 7; ++style)
        PenStyle->addItem(penSample(style), QString(), QLatin1String(kPenNames[style - 1]));
    addWidget(PenStyle);
    // The colour button starts red, and showPenColour repaints it later.
    SetColor = addButton("DrawRulerTB_SetColor", colourIcon(0x0000FF), false);
    ClearFrame = addButton("DrawRulerTB_ClearFrame", clearIcon(), false);
    // Undo and redo start disabled.
    Undo->setEnabled(false);
    Redo->setEnabled(false);
    // The line shape starts checked, matching the icon DrawStyle was built with.
    showKind(measure::ST_Line);
    applyTexts();
}

QToolButton* DrawRulerToolbar::addButton(const char* name, const QPixmap& icon, bool checkable) {
    // Every button gets the 20-pixel icon size and the 30-pixel button size.
    QToolButton* b = makeToolButton(this, name, icon, checkable, kIcon, kButton);
    addWidget(b);
    return b;
}

void DrawRulerToolbar::showKind(int kind) {
    // A kind out of range leaves the button and the menu as they were.
    if (kind < 0 || kind >= measure::kShapeKindCount)
        return;
    DrawStyle->setIcon(kindIcon(kind));
    // Only the item whose data equals kind ends up checked, and all others are cleared.
    for (QAction* a : StyleItems)
        a->setChecked(a->data().toInt() == kind);
}

void DrawRulerToolbar::showPenColour(uint32_t colour) {
    SetColor->setIcon(colourIcon(colour));
}

void DrawRulerToolbar::applyTexts() {
    lang::Retranslate(*this, drawRulerTexts());
}

} // namespace app
