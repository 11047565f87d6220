// The ".xls" table read through libfreexl.
//
// libfreexl 1.0.6 crashes on some valid workbooks (a shared string that
// runs over more than two records is enough) and on many damaged ones, and
// a table file is outside input. So it never runs in the program's own
// process: a child process reads the workbook and sends the cells back
// through a pipe; a child that crashes, hangs or talks nonsense means a
// file the program cannot read, never a program that is gone. The wait for
// the child tells how far it got and ends as soon as the caller gives up.

#include "measure/MeasureTableFiles.h"
#include "measure/SheetNumbers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace measure {

namespace {

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// ---- what the child sends: a status byte, then the sheet ----

enum Status : uint8_t { Ok = 0, OpenFailed, NoSheet, NoSize, TooLarge, CellFailed };
enum CellKind : uint8_t { Empty = 0, Text, Int, Double };

constexpr int kChildSeconds = 30;
// How often the wait looks whether the user gave up.
constexpr int kPollMilliseconds = 50;
// The answer for a full table: every cell's kind and size, and the
// table's text at most 3 bytes a character in UTF-8 (freexl hands out
// UTF-8), with the two cells of the font.
constexpr qint64 kMaxReplyCells = qint64(kMaxTableRows + 2) * kMaxTableColumns;
constexpr qint64 kMaxReply = kMaxReplyCells * 9 + kMaxTableCharacters * 3 + 1024 * 1024;

// ---- the child ----

class Sender {
public:
    explicit Sender(int fd) : fd_(fd) {}
    void bytes(const void* data, size_t size) {
        buffer_.append(static_cast<const char*>(data), qsizetype(size));
        if (buffer_.size() > 65536)
            flush();
    }
    template <typename T> void value(T v) { bytes(&v, sizeof v); }
    bool flush() {
        qsizetype done = 0;
        while (done < buffer_.size()) {
            const ssize_t n =
                ::write(fd_, buffer_.constData() + done, size_t(buffer_.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3);
            done += n;
        }
        buffer_.clear();
        return true;
    }

private:
    int fd_;
    QByteArray buffer_;
};

// Runs in the child only; ends the process.
[[noreturn]] void readInChild(const QByteArray& path, int fd) {
    // A crash ends the child quietly; the parent sees the signal.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM})
        std::signal(sig, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::alarm(kChildSeconds);

    Sender send(fd);
    const void* handle = nullptr;
    const int opened = freexl_open(path.constData(), &handle);
    if (opened != FREEXL_OK || !handle) {
        send.value(uint8_t(OpenFailed));
        send.value(int32_t(opened));
        send.flush();
        ::_exit(0);
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
        send.value(uint8_t(NoSheet));
        send.flush();
        ::_exit(0);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        send.value(uint8_t(NoSize));
        send.flush();
        ::_exit(0);
    }
    if (rows > unsigned(kMaxTableRows) + 2 || columns > kMaxTableColumns) {
        send.value(uint8_t(TooLarge));
        send.flush();
        ::_exit(0);
    }
    send.value(uint8_t(Ok));
    send.value(uint32_t(rows));
    send.value(uint16_t(columns));
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                send.value(uint8_t(CellFailed));
                send.flush();
                ::_exit(0);
            }
            switch (cell.type) {
            case FREEXL_CELL_INT:
                send.value(uint8_t(Int));
                send.value(int32_t(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                send.value(uint8_t(Double));
                send.value(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const char* text = cell.value.text_value ? cell.value.text_value : "";
                const uint32_t size = uint32_t(::strnlen(text, size_t(kMaxCellLength) * 3));
                send.value(uint8_t(Text));
                send.value(size);
                send.bytes(text, size);
                break;
            }
            default:
                send.value(uint8_t(Empty));
                break;
            }
        }
    send.flush();
    freexl_close(handle);
    ::_exit(0);
}

// ---- the parent ----

class Reply {
public:
    explicit Reply(const QByteArray& data) : data_(data) {}
    template <typename T> bool value(T* v) {
        if (data_.size() - at_ < qsizetype(sizeof(T)))
            return false;
        std::memcpy(v, data_.constData() + at_, sizeof(T));
        at_ += qsizetype(sizeof(T));
        return true;
    }
    bool text(uint32_t size, QString* out) {
        if (data_.size() - at_ < qsizetype(size))
            return false;
        *out = QString::fromUtf8(data_.constData() + at_, qsizetype(size)).left(kMaxCellLength);
        at_ += qsizetype(size);
        return true;
    }

private:
    const QByteArray& data_;
    qsizetype at_ = 0;
};

// Walks the answer as it arrives, only to tell how far the child got: the
// share of the sheet's cells received.
class ReplyProgress {
public:
    // -1 until the size of the sheet is known.
    int percent(const QByteArray& data) {
        if (cells_ < 0) {
            if (data.size() < 7)
                return -1;
            uint32_t rows = 0;
            uint16_t columns = 0;
            std::memcpy(&rows, data.constData() + 1, sizeof rows);
            std::memcpy(&columns, data.constData() + 5, sizeof columns);
            if (data[0] != char(Ok))
                return -1;
            cells_ = std::max<qint64>(1, qint64(rows) * columns);
            at_ = 7;
        }
        while (at_ < data.size()) {
            const uint8_t kind = uint8_t(data[at_]);
            qsizetype size = kind == Int ? 4 : kind == Double ? 8 : 0;
            if (kind == Text) {
                if (data.size() - at_ < 5)
                    break;
                uint32_t length = 0;
                std::memcpy(&length, data.constData() + at_ + 1, sizeof length);
                size = 4 + qsizetype(length);
            }
            if (data.size() - at_ < 1 + size)
                break;
            at_ += 1 + size;
            ++seen_;
        }
        return int(std::min<qint64>(100, seen_ * 100 / cells_));
    }

private:
    qint64 cells_ = -1;
    qsizetype at_ = 0;
    qint64 seen_ = 0;
};

enum class Wait { Done, TimedOut, TooLarge, Cancelled };

// Everything the child writes until it closes the pipe; nothing when it
// takes too long, sends too much or the user gives up, and then the child
// is killed.
Wait collect(int fd, pid_t child, const TableReadControl& control, QByteArray* data) {
    QElapsedTimer clock;
    clock.start();
    ReplyProgress progress;
    char buffer[65536];
    for (;;) {
        if (control.isCancelled()) {
            ::kill(child, SIGKILL);
            return Wait::Cancelled;
        }
        const qint64 left = qint64(kChildSeconds) * 1000 - clock.elapsed();
        if (left <= 0) {
            ::kill(child, SIGKILL);
            return Wait::TimedOut;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(left, kPollMilliseconds)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the checks above end it
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Wait::Done;
        if (data->size() + n > kMaxReply) {
            ::kill(child, SIGKILL);
            return Wait::TooLarge;
        }
        data->append(buffer, qsizetype(n));
        const int percent = progress.percent(*data);
        if (percent >= 0)
            control.report(percent);
    }
}

std::optional<QList<QStringList>> parseReply(const QByteArray& data, QString* error) {
    Reply reply(data);
    uint8_t status = 0;
    if (!reply.value(&status)) {
        failWith(error, QStringLiteral("the .xls reader gave no answer"));
        return std::nullopt;
    }
    switch (status) {
    case Ok:
        break;
    case OpenFailed: {
        int32_t code = 0;
        reply.value(&code);
        failWith(error, QStringLiteral("not a readable .xls workbook (code %1)").arg(code));
        return std::nullopt;
    }
    case NoSheet:
        failWith(error, QStringLiteral("the workbook has no sheet"));
        return std::nullopt;
    case NoSize:
        failWith(error, QStringLiteral("the sheet's size cannot be read"));
        return std::nullopt;
    case TooLarge:
        failWith(error, QStringLiteral("the table is too large (a measurement table holds at "
                                       "most %1 rows and %2 columns)")
                            .arg(kMaxTableRows)
                            .arg(kMaxTableColumns));
        return std::nullopt;
    default:
        failWith(error, QStringLiteral("a cell of the sheet cannot be read"));
        return std::nullopt;
    }
    uint32_t rows = 0;
    uint16_t columns = 0;
    if (!reply.value(&rows) || !reply.value(&columns) || rows > uint32_t(kMaxTableRows) + 2 ||
        columns > kMaxTableColumns) {
        failWith(error, QStringLiteral("the .xls reader's answer is damaged"));
        return std::nullopt;
    }
    QList<QStringList> sheet;
    sheet.reserve(qsizetype(rows));
    qint64 characters = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        QStringList cells;
        for (uint16_t c = 0; c < columns; ++c) {
            uint8_t kind = 0;
            QString text;
            bool ok = reply.value(&kind);
            if (ok && kind == CellFailed) {
                failWith(error,
                         QStringLiteral("cell %1 of row %2 cannot be read").arg(c + 1).arg(r + 1));
                return std::nullopt;
            }
            if (ok && kind == Text) {
                uint32_t size = 0;
                ok = reply.value(&size) && reply.text(size, &text);
            } else if (ok && kind == Int) {
                int32_t v = 0;
                ok = reply.value(&v);
                text = QString::number(v);
            } else if (ok && kind == Double) {
                double v = 0;
                ok = reply.value(&v);
                text = QString::number(v, 'g', 15);
            } else if (ok && kind != Empty) {
                ok = false;
            }
            if (!ok) {
                failWith(error, QStringLiteral("the .xls reader's answer is damaged"));
                return std::nullopt;
            }
            // The font's two cells aside, the text counts against the table.
            characters += text.size();
            if (characters > kMaxTableCharacters + 2 * kMaxCellLength) {
                tableFits({0, 0, characters}, error);
                return std::nullopt;
            }
            cells.append(text);
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        sheet.append(cells);
    }
    return sheet;
}

} // namespace

std::optional<TableContent> decodeXlsTable(const QByteArray& bytes, QString* error,
                                           const TableReadControl& control) {
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        failWith(error, QStringLiteral("no temporary file: %1").arg(file.errorString()));
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(file.fileName());

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        failWith(error,
                 QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        failWith(
            error,
            QStringLiteral("no reader process: %1").arg(QString::fromLocal8Bit(std::strerror(e))));
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        readInChild(path, fds[1]);
    }
    ::close(fds[1]);
    QByteArray data;
    const Wait waited = collect(fds[0], child, control, &data);
    ::close(fds[0]);
    // A killed child is gone at once, a stopped one included.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    switch (waited) {
    case Wait::Cancelled:
        failWith(error, tableReadCancelled());
        return std::nullopt;
    case Wait::TimedOut:
        failWith(error, QStringLiteral("the .xls reader gave up on the workbook after %1 s")
                            .arg(kChildSeconds));
        return std::nullopt;
    case Wait::TooLarge:
        failWith(error, QStringLiteral("the .xls reader's answer is too large"));
        return std::nullopt;
    case Wait::Done:
        break;
    }
    if (WIFSIGNALED(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failWith(error, QStringLiteral("the workbook is damaged (the .xls reader failed on it)"));
        return std::nullopt;
    }
    std::optional<QList<QStringList>> sheet = parseReply(data, error);
    if (!sheet)
        return std::nullopt;
    showCellDecimals(*sheet, xlsNumberDecimals(bytes));
    return contentOfSheetRows(*sheet, error);
}

} // namespace measure
