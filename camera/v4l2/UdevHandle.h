/*
 * Wraps libudev pointers in move-only owners that call the matching unref function when they are
 * destroyed or replaced, so each reference is released exactly once.
 */
#pragma once

// Owning handles for the libudev objects, so no early return leaks one.

#include <libudev.h>

#include <memory>

namespace camera::v4l2 {

template <typename T, T* (*Unref)(T*)> class UdevRef {
public:
    UdevRef() = default;
    explicit UdevRef(T* p) : p_(p) {}
    T* get() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    struct Deleter {
        void operator()(T* p) const { Unref(p); }
    };
    std::unique_ptr<T, Deleter> p_;
};

class Udev : public UdevRef<udev, udev_unref> {
public:
    Udev() : UdevRef(udev_new()) {}
};

class UdevEnumerate : public UdevRef<udev_enumerate, udev_enumerate_unref> {
public:
    // A null udev gives an empty handle instead of calling udev_enumerate_new with null.
    explicit UdevEnumerate(udev* u) : UdevRef(u ? udev_enumerate_new(u) : nullptr) {}
};

using UdevDevice = UdevRef<udev_device, udev_device_unref>;
using UdevMonitor = UdevRef<udev_monitor, udev_monitor_unref>;

} // namespace camera::v4l2
