/*
 * Prints the view still through Qt. Two std::function slots, kept in function-local statics, can
 * stand in for the print and page setup dialogs; when a slot is empty, the real Qt dialog runs.
 * PrintViewImage paints only after the dialog is accepted. It hands the configured printer to
 * printStill, which draws the still once at the rectangle that printTargetRect gives for the
 * printer's two resolutions.
 */
#include "library/PrintView.h"

#include "library/ImageViewLayout.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace library {

namespace {

PrintDialogRunner& dialogRunner() {
    static PrintDialogRunner r;
    return r;
}
PageSetupRunner& setupRunner() {
    static PageSetupRunner r;
    return r;
}

} // namespace

void setPrintDialogRunner(PrintDialogRunner runner) {
    dialogRunner() = std::move(runner);
}

void setPageSetupRunner(PageSetupRunner runner) {
    setupRunner() = std::move(runner);
}

void PrintSetClick(QPrinter& printer, QWidget* parent) {
    if (setupRunner()) {
        setupRunner()(printer, parent);
        return;
    }
    // The modal dialog changes the printer in place; its result is not read.
    QPageSetupDialog dialog(&printer, parent);
    dialog.exec();
}

bool printStill(QPrinter& printer, const QImage& picture, QString* why) {
    printer.setFullPage(true); // the page origin is the paper's corner
    QPainter painter;
    // A printer with an output file name reports that file; otherwise the job itself failed to
    // start.
    if (!painter.begin(&printer)) {
        if (why)
            *why = printer.outputFileName().isEmpty()
                       ? QStringLiteral("The printer could not start the job")
                       : QStringLiteral("Could not write %1").arg(printer.outputFileName());
        return false;
    }
    // A null still skips the drawing, yet the page is begun and ended all the same, so an empty
    // page prints.
    if (!picture.isNull()) {
        // Each direction at its own resolution: printers with unequal
        // horizontal and vertical dots keep the still's proportions.
        const QRect target =
            printTargetRect(picture.size(), printer.logicalDpiX(), printer.logicalDpiY());
        painter.drawImage(target, picture, picture.rect());
    }
    if (!painter.end()) {
        if (why)
            *why = QStringLiteral("The printer did not finish the job");
        return false;
    }
    return true;
}

PrintResult PrintViewImage(QPrinter& printer, const QImage& picture, QWidget* parent,
                           QString* why) {
    bool accepted = false;
    if (dialogRunner()) {
        accepted = dialogRunner()(printer, parent);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return PrintResult::Cancelled;
    return printStill(printer, picture, why) ? PrintResult::Printed : PrintResult::Failed;
}

} // namespace library
