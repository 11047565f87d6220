/*
 * Checks the line-file helpers. writeLineFile stores lines as UTF-16LE with a byte order mark and
 * CRLF ends, and readLineFile reads them back or reports why it could not. splitLines accepts
 * CRLF, LF or CR.
 */
#include "platform/LineFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LineFile, WritesUtf16LeBomAndCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.txt");
    ASSERT_TRUE(platform::writeLineFile(path, {"A", "@"}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The explicit length 14 (two BOM bytes plus six per line) is needed because the literal holds
    // NUL bytes, where a plain C string would stop.
    EXPECT_EQ(f.readAll(), QByteArray("\xFF\xFE"
                                      "A\0\r\0\n\0@\0\r\0\n\0",
                                      14));
    EXPECT_EQ(platform::readLineFile(path), QStringList({"A", "@"}));
}

TEST(LineFile, SplitsAnyLineEnd) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    // A trailing line end adds no empty last line, a blank line between two breaks is kept, and
    // empty text gives no lines.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(LineFile, MissingFileIsReportedNotEmpty) {
    platform::FileError error;
    // A missing file gives no value at all rather than an empty list, and the error carries the
    // file name and ENOENT.
    EXPECT_FALSE(platform::readLineFile("/nonexistent/x.txt", &error).has_value());
    EXPECT_TRUE(error.message().contains("x.txt"));
    EXPECT_EQ(error.code, ENOENT);
}
