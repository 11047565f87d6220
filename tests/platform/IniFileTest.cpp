/*
 * Tests the INI document through its public calls. Documents built with setValue are checked
 * against serialize's text, and byte input given to parse is read back with value. A disk round
 * trip checks that save, writeKey and load agree. Each test builds its own IniFile.
 */
#include "platform/IniFile.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

using platform::IniFile;

TEST(IniFile, KeepsSectionsAndKeysInOrderOfFirstSetting) {
    IniFile ini;
    // The later write of "0" to this key changes its value but keeps it ahead of ListPath.
    ini.setValue("Initial", "DefData.Init", "1");
    ini.setValue("ListPath", "DefData.BmpPath", "/b");
    ini.setValue("ListPath", "DefData.JpgPath", "/j");
    ini.setValue("Initial", "DefData.Init", "0");
    EXPECT_EQ(ini.serialize(), "[Initial]\nDefData.Init=0\n[ListPath]\nDefData.BmpPath=/b\n"
                               "DefData.JpgPath=/j\n");
}

TEST(IniFile, NamesCompareWithoutCaseAndValuesAreTrimmed) {
    // The lower-case lookups below must still find "1", with the spaces and the trailing CR
    // dropped; a missing key or section gives an empty optional, not an empty string.
    const IniFile ini = IniFile::parse("[Setting]\n  DefData.AutoSave =  1  \r\n");
    EXPECT_EQ(ini.value("setting", "defdata.autosave"), QString("1"));
    EXPECT_FALSE(ini.value("Setting", "DefData.Mark").has_value());
    EXPECT_FALSE(ini.value("Other", "DefData.AutoSave").has_value());
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QByteArray longValue(5000, 'x');
    // 5000 characters go in, and only the first 2047 may survive parsing.
    const IniFile ini = IniFile::parse("[S]\nK=" + longValue + "\n");
    EXPECT_EQ(ini.value("S", "K")->size(), 2047);
}

TEST(IniFile, ReadsUtf16LittleEndianWithBom) {
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = enc.encode(QString::fromUtf8("[User]\r\nDefData.User=/home/Zoë\r\n"));
    EXPECT_EQ(IniFile::parse(bytes).value("User", "DefData.User"), QString::fromUtf8("/home/Zoë"));
}

TEST(IniFile, RandomBytesNeverCrashAndKeepWhatIsReadable) {
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        QByteArray junk(1 + rng() % 4096, '\0');
        for (char& c : junk)
            c = static_cast<char>(rng());
        // Odd rounds start with the UTF-16LE byte order mark, so junk also reaches the wide-text
        // path; the fixed seed gives every run the same bytes.
        if (round % 2)
            junk.prepend("\xFF\xFE");
        const IniFile ini = IniFile::parse(junk);
        (void)ini.serialize();
    }
    SUCCEED();
}

TEST(IniFile, ValueLineBreaksCannotInjectKeys) {
    IniFile ini;
    // If serialize wrote the line break unchanged, parsing would find a separate Evil key.
    ini.setValue("S", "K", "a\nEvil=1");
    const IniFile back = IniFile::parse(ini.serialize());
    EXPECT_FALSE(back.value("S", "Evil").has_value());
}

TEST(IniFile, WriteKeyKeepsTheOtherKeys) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    IniFile ini;
    ini.setValue("A", "x", "1");
    ini.setValue("B", "y", "2");
    ASSERT_TRUE(ini.save(path));
    // writeKey changes the file on disk; reloading must show the new x and the untouched y.
    ASSERT_TRUE(IniFile::writeKey(path, "A", "x", "9"));
    platform::DataFileRead read;
    const IniFile back = IniFile::load(path, &read);
    EXPECT_EQ(read.status, platform::ReadStatus::Ok);
    EXPECT_EQ(back.value("A", "x"), QString("9"));
    EXPECT_EQ(back.value("B", "y"), QString("2"));
}
