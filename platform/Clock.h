#pragma once

#include <QDate>

namespace platform {

// The calendar seam: the day-based counters ask it for today, tests give
// it a fixed day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDate day) : day_(day) {}
    QDate today() const override { return day_; }
    void setToday(QDate day) { day_ = day; }

private:
    QDate day_;
};

} // namespace platform
