#include "camera/LatestFrame.h"

#include <utility>

namespace camera {

bool LatestFrame::publish() {
    {
        std::lock_guard lock(mutex_);
        std::swap(write_, ready_);
        fresh_ = true;
    }
    return !notifyPending_.exchange(true);
}

bool LatestFrame::take() {
    std::lock_guard lock(mutex_);
    notifyPending_ = false;
    if (!fresh_)
        return false;
    std::swap(ready_, shown_);
    fresh_ = false;
    return true;
}

void LatestFrame::clear() {
    std::lock_guard lock(mutex_);
    for (QImage& s : slots_)
        s = QImage();
    fresh_ = false;
    notifyPending_ = false;
}

} // namespace camera
