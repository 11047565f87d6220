// Writes seed inputs for the table harnesses into the folder given as the
// first argument, in the format given as the second (txt, xls or xlsx):
// tables as the program saves them, with statistics rows, empty cells,
// other scripts and a long text.
#include "measure/MeasureTableFiles.h"

#include <QFile>

#include <cstdio>

namespace {

QList<measure::TableContent> tables() {
    measure::TableContent plain;
    plain.fontName = QStringLiteral("Sans Serif");
    plain.rows = {{"No.", "Type", "Item", "Value", "Unit"},
                  {"[01]", "Line", "Length(L)", "10.000", "mm"},
                  {"[02]", "Line", "Length(L)", "20.000", "mm"},
                  {"[ST]", "Sum", "Line,Length(L)", "30.000", "mm"},
                  {"[AA]", "Mean", "Line,Length(L)", "15.000", "mm"},
                  {"[SD]", "Standard Deviation", "Line,Length(L)", "5.000", "mm"}};
    measure::TableContent mixed;
    mixed.charset = 134;
    mixed.fontName = QStringLiteral("Noto Sans CJK SC");
    mixed.rows = {{"编号", "类型", "项目", "数值", "单位"},
                  {"[01]", "圆", "面积(A)", "3.142", "mm2"},
                  {"[02]", " Auxiliary Line", "", "=1+2", ""},
                  {"[03]", QString(9000, u'Ж'), "x", "", "°"}};
    measure::TableContent empty;
    return {plain, mixed, empty};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray kind(argv[2]);
    int n = 0;
    for (const measure::TableContent& t : tables()) {
        QByteArray bytes;
        if (kind == "txt")
            bytes = measure::encodeTableText(t);
        else if (kind == "xls")
            bytes = measure::encodeXlsTable(t);
        else
            bytes = measure::encodeXlsxTable(t);
        QFile f(
            QStringLiteral("%1/seed_%2.%3").arg(folder).arg(++n).arg(QString::fromLatin1(kind)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("%d seeds\n", n);
    return 0;
}
