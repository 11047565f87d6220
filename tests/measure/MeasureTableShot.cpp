// Shows the "Measurement Info" window filled the way the measurement
// drawing fills it (through its sink): five length measurements with the
// sum, mean and deviation rows, and a folder of saved measurement files in
// the list. scripts/table-screenshot runs it under a virtual display.
// Usage: measure_table_shot <folder for the saved files> [seconds shown]

#include "measure/MeasInfoForm.h"

#include "lang/LangTexts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 4;
    QDir().mkpath(folder);
    lang::setCurrentLanguage(QStringLiteral("English"));

    measure::MeasureTable table;
    measure::TMeasInfoForm form(table);
    form.setGalleryFolder([folder] { return folder; });
    form.applyOptions({true, true, false, 0});
    measure::MeasureTableSink& sink = form;

    // Two earlier pictures saved with their tables, one in each text format.
    const char* values[] = {"12.345", "11.872", "12.010", "12.467", "11.958"};
    for (int picture = 1; picture <= 3; ++picture) {
        sink.SetCurrentTableRow(0);
        sink.ClearMeasureTable();
        for (int i = 0; i < 5; ++i)
            sink.addMeasureRow({QStringLiteral("[%1]").arg(i + 1, 2, 10, QLatin1Char('0')),
                                QStringLiteral("Line"), QStringLiteral("Length(L)"),
                                QLatin1String(values[(i + picture) % 5]), QStringLiteral("mm")});
        QImage still(320, 240, QImage::Format_RGB888);
        still.fill(Qt::gray);
        const QString base =
            folder + QStringLiteral("/Jpg_20261212_%1").arg(picture, 5, 10, QLatin1Char('0'));
        still.save(base + ".jpg", "JPG");
        sink.SaveMeasureInfo(base);
    }
    form.ListMeasureFiles(folder);
    form.show();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
