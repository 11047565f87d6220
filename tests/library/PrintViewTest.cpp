/*
 * Prints a two-colour still to PDF through printStill and PrintViewImage, then checks the result
 * with the pdfinfo and pdftoppm tools. They give the page count and the still's size, position and
 * colours in a rendered corner of the page. The print dialog is replaced by a runner that answers
 * at once, and the runner is reset afterwards.
 */
#include "library/PrintView.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace library;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "library_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A still of 192 by 96 pixels, two inches by one on paper: red on the
// left, blue on the right.
QImage twoColourStill() {
    QImage img(192, 96, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, x < 96 ? QColor(220, 20, 20) : QColor(20, 20, 220));
    return img;
}

// Sets the dots per inch, so the test can relate pixels of the rendered page to inches on paper.
void pdfPrinter(QPrinter& printer, const QString& file, int dpi) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(dpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

// The top-left corner of the first page, rendered by poppler at `dpi`.
QImage renderCorner(const QString& pdf, int dpi, const QString& outDir) {
    // Without pdftoppm an empty image is returned; the printing test fails earlier with its own
    // message.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    const QString prefix = outDir + QStringLiteral("/page%1").arg(dpi);
    QProcess p;
    // Crops the first page to 3 by 2 inches from its top-left corner, which leaves room for the 2
    // by 1 inch still and white paper beyond it. -singlefile writes prefix.png with no page number
    // in the name.
    p.start(tool, {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-x", "0", "-y", "0", "-W",
                   QString::number(dpi * 3), "-H", QString::number(dpi * 2), "-png", "-singlefile",
                   pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int pagesOf(const QString& pdf) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    if (!p.waitForFinished(30000))
        return -1;
    // Reads the number after Pages: in pdfinfo's output, and gives -1 when the tool times out or
    // prints no such line.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A pixel counts as white only when all three channels are above 240, so near-white pixels count
// as paper.
bool isWhite(QRgb c) {
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// The extent of the printed still along a row and a column.
int inkWidth(const QImage& page, int y) {
    // Counts pixels from the left edge up to the first white one, so it measures only ink that
    // starts at x=0.
    int x = 0;
    while (x < page.width() && !isWhite(page.pixel(x, y)))
        ++x;
    return x;
}
int inkHeight(const QImage& page, int x) {
    int y = 0;
    while (y < page.height() && !isWhite(page.pixel(x, y)))
        ++y;
    return y;
}

} // namespace

// Printed to PDF at two printer resolutions and rendered back at each: the
// still lies at the page's corner, a pixel to a ninety-sixth of an inch,
// so 192 by 96 pixels cover two inches by one whatever the resolution.
TEST(Printing, PrintsTheStillFromThePageCornerAtItsSizeOnPaper) {
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        FAIL() << "pdftoppm (poppler-utils) is needed to check the printed pages; "
                  "scripts/install-deps installs it";
    QTemporaryDir dir;
    for (const int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        const QString pdf = dir.filePath(QStringLiteral("still%1.pdf").arg(dpi));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, pdf, dpi);
        QString why;
        ASSERT_TRUE(printStill(printer, twoColourStill(), &why)) << why.toStdString();
        EXPECT_EQ(printer.logicalDpiX(), dpi);
        EXPECT_EQ(pagesOf(pdf), 1);
        const QImage page = renderCorner(pdf, dpi, dir.path());
        ASSERT_FALSE(page.isNull());
        // Two inches wide and one high, at the very corner (no margin).
        EXPECT_NEAR(inkWidth(page, dpi / 2), 2 * dpi, 2);
        EXPECT_NEAR(inkHeight(page, dpi / 2), dpi, 2);
        // Samples at half an inch and at one and a half inches, which lie inside the red half and
        // the blue half.
        const QColor left(page.pixel(dpi / 2, dpi / 2));
        const QColor right(page.pixel(3 * dpi / 2, dpi / 2));
        EXPECT_GT(left.red(), 150);
        EXPECT_LT(left.blue(), 100);
        EXPECT_GT(right.blue(), 150);
        EXPECT_LT(right.red(), 100);
        // Four pixels below the still, and four to the right of it, the page must already be
        // white.
        EXPECT_TRUE(isWhite(page.pixel(0, dpi + 4)));
        EXPECT_TRUE(isWhite(page.pixel(2 * dpi + 4, 0)));
    }
}

TEST(Printing, AnEmptyStillStillPrintsOnePage) {
    app();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, pdf, 300);
    ASSERT_TRUE(printStill(printer, QImage()));
    EXPECT_EQ(pagesOf(pdf), 1);
}

TEST(Printing, ACancelledDialogPrintsNothingAndAnUnwritableFileFails) {
    app();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    const QString pdf = dir.filePath(QStringLiteral("never.pdf"));
    pdfPrinter(printer, pdf, 300);
    // A runner that answers false stands for a cancelled dialog: nothing is printed, so the PDF
    // never appears.
    setPrintDialogRunner([](QPrinter&, QWidget*) { return false; });
    EXPECT_EQ(PrintViewImage(printer, twoColourStill(), nullptr), PrintResult::Cancelled);
    EXPECT_FALSE(QFile::exists(pdf));

    setPrintDialogRunner([](QPrinter&, QWidget*) { return true; });
    // A folder that does not exist makes the PDF unwritable, so printing fails and reports why.
    pdfPrinter(printer, dir.filePath(QStringLiteral("no/such/folder/x.pdf")), 300);
    QString why;
    EXPECT_EQ(PrintViewImage(printer, twoColourStill(), nullptr, &why), PrintResult::Failed);
    EXPECT_FALSE(why.isEmpty());
    setPrintDialogRunner({});
}
