#pragma once

// The editor's tool and gesture codes, its drawing style, and the tables
// its style menus are built from (object name, caption, value), so the
// menus, the language pass and the drawing read one declaration.

#include <QColor>

#include <array>
#include <cstdint>

namespace editor {

// The numbers are the editor's tool codes.
enum class EditTool : uint8_t {
    Select = 0,
    Sketch = 1,
    PastePlacement = 2,
    Line = 3,
    Square = 4,
    Rectangle = 5,
    Circle = 6,
    Ellipse = 7,
    Polygon = 8,
    Text = 9,
    Pan = 10,
    None = 11,
};

// Where a mouse gesture on the view stands.
enum class EditState : uint8_t {
    Selecting = 0,
    MovingPaste = 1,
    Drawing = 2,
    Panning = 3,
    PlacingText = 4,
    Idle = 5,
};

// Pen and brush of every drawn figure: closed figures are filled with the
// drawing colour in the chosen pattern, or not at all.
struct DrawStyle {
    QColor color{255, 0, 0};
    Qt::PenStyle penStyle = Qt::SolidLine;
    int penWidth = 1;
    Qt::BrushStyle brushStyle = Qt::NoBrush;
};

struct LineStyleItem {
    const char* objectName;
    const char* caption;
    Qt::PenStyle penStyle;
    int penWidth;
};
inline constexpr std::array<LineStyleItem, 9> kLineStyles{{
    {"ELS_Solid", "Solid", Qt::SolidLine, 1},
    {"ELS_Dot", "Dot", Qt::DotLine, 1},
    {"ELS_Dash", "Dash", Qt::DashLine, 1},
    {"ELS_DashDot", "Dash Dot", Qt::DashDotLine, 1},
    {"ELS_DashDotDot", "Dash Dot Dot", Qt::DashDotDotLine, 1},
    {"ELS_Solid2", "Solid 2", Qt::SolidLine, 2},
    {"ELS_Solid4", "Solid 4", Qt::SolidLine, 4},
    {"ELS_Solid6", "Solid 6", Qt::SolidLine, 6},
    {"ELS_Solid8", "Solid 8", Qt::SolidLine, 8},
}};

struct BrushStyleItem {
    const char* objectName;
    const char* caption;
    Qt::BrushStyle brushStyle;
};
inline constexpr std::array<BrushStyleItem, 8> kBrushStyles{{
    {"EBS_Clear", "Clear", Qt::NoBrush},
    {"EBS_Solid", "Solid", Qt::SolidPattern},
    {"EBS_Horizontal", "Horizontal", Qt::HorPattern},
    {"EBS_Vertical", "Vertical", Qt::VerPattern},
    {"EBS_Cross", "Cross", Qt::CrossPattern},
    {"EBS_FrontDiag", "Front Diagnoal", Qt::FDiagPattern}, // "\\\" hatch
    {"EBS_BackDiag", "Back Diagonal", Qt::BDiagPattern},   // "///" hatch
    {"EBS_CrossDiag", "Cross Diagnoal", Qt::DiagCrossPattern},
}};

struct DrawStyleItem {
    const char* objectName;
    const char* caption;
    EditTool tool;
};
inline constexpr std::array<DrawStyleItem, 8> kDrawStyles{{
    {"EDS_None", "None", EditTool::None},
    {"EDS_Sketch", "Sketch", EditTool::Sketch},
    {"EDS_Line", "Line", EditTool::Line},
    {"EDS_Circle", "Circle", EditTool::Circle},
    {"EDS_Ellipse", "Ellipse", EditTool::Ellipse},
    {"EDS_Square", "Square", EditTool::Square},
    {"EDS_Rectangle", "Rectangle", EditTool::Rectangle},
    {"EDS_Polygon", "Polygon", EditTool::Polygon},
}};

// The text sizes offered for the text tool, in points.
inline constexpr std::array<int, 14> kTextSizes{8,  9,  10, 11, 12, 14, 16,
                                                18, 20, 22, 24, 26, 28, 36};

} // namespace editor
