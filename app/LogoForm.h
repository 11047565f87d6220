#pragma once

#include <QWidget>

class QTimer;

namespace app {

// The splash: a borderless 300 by 200 picture with the version, centred on
// the screen. It hides the main window, closes on the fifth tick of its
// timer and then shows the main window.
class TLogoForm final : public QWidget {
    Q_OBJECT
public:
    explicit TLogoForm(QWidget* mainWindow, int tickMs = 1000);

    // One timer tick; public so the sequence can be stepped in tests.
    void Timer1Timer();
    int tickCount() const { return ticks_; }

signals:
    void finished();

private:
    QWidget* mainWindow_;
    QTimer* timer_;
    int ticks_ = 0;
};

// The splash picture, drawn when "Bitmap/Logo.bmp" is missing.
QPixmap logoPicture();

} // namespace app
