// libFuzzer harness for the language files: any bytes as
// "Lang/<language>.ini" beside the program, read as the language pass reads
// it. Every text it gives stays within the INI value limit, and the font it
// asks for is a font name and a whole number or nothing.
#include "lang/LangKeys.h"
#include "lang/LangTexts.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The folder the program takes its assets from, with a Lang folder in it.
QString assetFolder() {
    static const QString folder = [] {
        const QString dir = QStringLiteral("/tmp/kq-lang-fuzz-%1").arg(::getpid());
        QDir().mkpath(dir + QStringLiteral("/Lang"));
        ::setenv("KQ_DATA_DIR", QFile::encodeName(dir).constData(), 1);
        std::atexit([] {
            QDir(QStringLiteral("/tmp/kq-lang-fuzz-%1").arg(::getpid())).removeRecursively();
        });
        return dir;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString folder = assetFolder();
    {
        QFile file(folder + QStringLiteral("/Lang/Fuzz.ini"));
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    lang::setCurrentLanguage(QStringLiteral("Fuzz"));
    check(lang::languageFileExists(QStringLiteral("Fuzz")));
    for (const char* key : lang::fixedKeys())
        check(lang::text(QLatin1String(key)).size() <= platform::IniFile::kMaxValueLength);
    check(lang::text(QStringLiteral("OpenFile->Caption")).size() <=
          platform::IniFile::kMaxValueLength);
    const lang::LanguageFont font = lang::currentFont();
    check(font.name.size() <= platform::IniFile::kMaxValueLength);
    check(font.charsetValid || font.charset == 0);
    // A name that is a path is never read.
    lang::setCurrentLanguage(QStringLiteral("../Lang/Fuzz"));
    check(lang::text(QStringLiteral("Font->Name")).isEmpty());
    return 0;
}
