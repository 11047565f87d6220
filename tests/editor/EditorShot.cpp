// Not a test: the editor's widgets in a window shaped like the program's
// still panel, driven through a few scenes, each grabbed to a PNG so a
// person can look at them:
//   editor_shot <folder>
// writes filtered.png (the processing toolbar with a filter on show),
// drawn.png (the editor after several tools) and textbox.png (a text box
// being resized). The still is the virtual microscope's specimen.

#include "editor/EditorPanel.h"
#include "editor/ImageEditToolbars.h"
#include "editor/ImageProcessToolbar.h"
#include "editor/StillTools.h"

#include "camera/virtual/SlideRenderer.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

using namespace editor;

namespace {

QImage specimen() {
    camera::virt::SlideRenderer renderer;
    camera::virt::SensorSettings s;
    s.zoom = 200;
    QImage out;
    renderer.render(s, 640, 480, out);
    return out;
}

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, from, button, button);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, button);
    mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    QApplication::processEvents();
}

bool grab(QWidget& window, const QString& path) {
    QApplication::processEvents();
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QImage shown = specimen();
    bool unsaved = true;
    StillHost host;
    host.unsaved = [&] { return unsaved; };
    host.publish = [&](const QImage& p, bool u, bool) {
        shown = p;
        unsaved = u;
    };
    host.ask = [](const char*) { return platform::MsgResult::Ok; };
    SystemClipboard clipboard;
    StillTools tools(host, clipboard);

    // The main window's still panel with its view label, and beside it the
    // places of the toolbars.
    QWidget window;
    window.setWindowTitle(QStringLiteral("KQ12-CAM Viewer"));
    window.resize(840, 420);
    auto* frame = new QFrame(&window);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(10, 10, 402, 302);
    auto* view = new QLabel(frame);
    view->setGeometry(1, 1, 400, 300);
    view->setAlignment(Qt::AlignCenter);
    auto* panel = new TEditorPanel(tools, frame);
    panel->setGeometry(1, 1, 400, 300);
    auto* bars = new TImageEditToolbars(tools, &window);
    bars->ToolBar_ImageEdit1->move(10, 320);
    bars->ToolBar_ImageEdit2->move(10, 356);
    bars->ToolBar_ImageEdit1->adjustSize();
    bars->ToolBar_ImageEdit2->adjustSize();
    auto* process = new TImageProcessToolbar(tools, &window);
    process->move(10, 320);
    process->adjustSize();
    auto showStill = [&] {
        view->setPixmap(QPixmap::fromImage(
            shown.scaled(400, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    window.show();
    tools.setStill(shown);
    showStill();

    // 1. A filtered still: edge detection, then the threshold at 100.
    tools.toggleProcessing();
    process->show();
    process->Binary_Btn->click();
    process->ScrollBar->setValue(100);
    showStill();
    grab(window, folder + QStringLiteral("/filtered.png"));
    process->EdgeDetection_Btn->click();
    showStill();
    grab(window, folder + QStringLiteral("/filtered-edge.png"));
    process->Original_Btn->click();
    tools.toggleProcessing();
    process->hide();

    // 2. The editor at the picture's own size after several tools.
    tools.toggleEditor();
    QApplication::processEvents(); // the toolbars follow the rules once shown
    bars->OriginalFit->click();
    QApplication::processEvents();
    auto pick = [&](int drawStyle) { bars->DrawStyleItems[size_t(drawStyle)]->trigger(); };
    bars->LineStyleItems[6]->trigger(); // Solid 4
    pick(6);                            // Rectangle
    drag(panel, {40, 40}, {160, 120});
    bars->BrushStyleItems[5]->trigger(); // Front diagonal hatch
    bars->setColourDialog(
        [](const QColor&, const QString&, const char*, QWidget*) { return QColor(0, 160, 60); });
    bars->Color->click();
    pick(3); // Circle
    drag(panel, {220, 60}, {330, 150});
    bars->BrushStyleItems[0]->trigger();
    bars->LineStyleItems[2]->trigger(); // Dash
    bars->setColourDialog(
        [](const QColor&, const QString&, const char*, QWidget*) { return QColor(255, 220, 0); });
    bars->Color->click();
    pick(2); // Line
    drag(panel, {30, 260}, {370, 200});
    bars->LineStyleItems[5]->trigger(); // Solid 2
    pick(7);                            // Polygon
    drag(panel, {60, 170}, {120, 160});
    drag(panel, {150, 220}, {150, 220});
    drag(panel, {90, 250}, {90, 250}, Qt::RightButton);
    bars->SelectRang->click();
    drag(panel, {250, 180}, {350, 250});
    bars->refresh();
    grab(window, folder + QStringLiteral("/drawn.png"));

    // 3. A text box with text, its right edge being dragged.
    bars->Text->click();
    drag(panel, {180, 20}, {300, 60});
    TEditorTextBox* box = panel->RichEdit_TextOut;
    box->setPlainText(QStringLiteral("0.5 mm disc\nscale 1:20"));
    QWidget* vp = box->viewport();
    const QPoint edge(box->width() - 2, box->height() / 2);
    mouse(vp, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, edge + QPoint(70, 0), Qt::NoButton, Qt::LeftButton);
    bars->refresh();
    grab(window, folder + QStringLiteral("/textbox.png"));
    mouse(vp, QEvent::MouseButtonRelease, edge + QPoint(70, 0), Qt::LeftButton, Qt::NoButton);
    drag(panel, {380, 280}, {380, 280}); // written into the picture
    bars->refresh();
    grab(window, folder + QStringLiteral("/text-written.png"));
    return 0;
}
