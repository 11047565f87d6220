#pragma once

// Printing the view still: the printer setup, the print dialog and the page
// itself (one page, the still at one ninety-sixth of an inch per pixel from
// the page's top-left corner, nothing fitted, what lies beyond cut off).

#include <QImage>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace library {

// The print dialog as a seam: true when the user chose to print. Tests set
// one that configures a PDF file instead of asking.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setPrintDialogRunner(PrintDialogRunner runner);
// The page setup dialog likewise.
using PageSetupRunner = std::function<void(QPrinter& printer, QWidget* parent)>;
void setPageSetupRunner(PageSetupRunner runner);

// PrintSetClick: the printer setup dialog, nothing else.
void PrintSetClick(QPrinter& printer, QWidget* parent);

enum class PrintResult { Printed, Cancelled, Failed };
// PrintViewImage: the print dialog, then the page. An empty still prints
// an empty page.
PrintResult PrintViewImage(QPrinter& printer, const QImage& picture, QWidget* parent,
                           QString* why = nullptr);
// The page alone, on a printer already set up.
bool printStill(QPrinter& printer, const QImage& picture, QString* why = nullptr);

} // namespace library
