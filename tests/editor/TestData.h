#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cctype>
#include <ostream>
#include <string>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The tests read the language file beside the built program. CTest passes
// its folder in KQ_DATA_DIR; a binary started by hand, or a runner that
// drops the variable, falls back to the folder this build copies data to.
inline void useBuiltProgramData() {
    if (qEnvironmentVariableIsEmpty("KQ_DATA_DIR"))
        qputenv("KQ_DATA_DIR", QByteArray(KQ_TEST_DATA_DIR));
}

// A readable test name from a case's description ("3-point 45" ->
// "c3_point_45").
inline std::string caseName(const char* text) {
    std::string out = "c";
    for (const char* p = text; *p; ++p)
        out += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return out;
}

#define KQ_NAMED_CASES [](const auto& info) { return caseName(info.param.name); }

// A case prints as its description in CTest's list, not as its bytes.
#define KQ_PRINTS_BY_NAME(Case)                                                                    \
    [[maybe_unused]] void PrintTo(const Case& c, std::ostream* os) {                               \
        *os << c.name;                                                                             \
    }
