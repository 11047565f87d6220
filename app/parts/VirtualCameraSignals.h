#pragma once

// Plug, unplug and the still button of the virtual microscope from outside
// the program, so a person (or a script) can try hot-plug and the still
// button without hardware:
//   kill -USR1 <pid>   unplug the virtual camera, or plug it back in
//   kill -USR2 <pid>   press its still button
// Only installed when the program runs with the virtual camera.

#include <QObject>

class QSocketNotifier;

namespace camera {
class SimulatedDevice;
}

namespace app {

class VirtualCameraSignals final : public QObject {
    Q_OBJECT
public:
    // At most one per process; the signals go back to their defaults when it
    // is destroyed.
    VirtualCameraSignals(camera::SimulatedDevice& camera, QObject* parent = nullptr);
    ~VirtualCameraSignals() override;

    bool installed() const { return notifier_ != nullptr; }

private:
    void readSignals();

    camera::SimulatedDevice& camera_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
