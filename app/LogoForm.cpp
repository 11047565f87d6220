#include "app/LogoForm.h"

#include "platform/Paths.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace app {

// A picture that fails to load is null, so a missing or unreadable file gives a 300 by 200
// dark-blue tile with the program title drawn on it.
QPixmap logoPicture() {
    QPixmap picture(platform::assetPath(QStringLiteral("Bitmap/Logo.bmp")));
    if (!picture.isNull())
        return picture;
    picture = QPixmap(300, 200);
    picture.fill(QColor(24, 44, 74));
    QPainter p(&picture);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 50, 300, 40), Qt::AlignCenter, QStringLiteral("KQ12-CAM Viewer"));
    return picture;
}

TLogoForm::TLogoForm(QWidget* mainWindow, int tickMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("LogoForm"));
    // With delete-on-close off, close() only hides the splash, so the object stays valid after
    // finished is emitted and tickCount() can still be read.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(300, 200);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("LogoImage"));
    picture->setGeometry(0, 0, 300, 200);
    picture->setScaledContents(true);
    picture->setPixmap(logoPicture());

    auto* version = new QLabel(QStringLiteral("Version 2.5"), this);
    version->setObjectName(QStringLiteral("Version_Lab"));
    version->setGeometry(0, 160, 290, 24);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));

    // Centres the splash by moving it so that its own centre lands on the centre of the usable
    // screen area. Without a primary screen the splash stays at its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if (mainWindow_)
        mainWindow_->hide();
    timer_ = new QTimer(this);
    timer_->setInterval(tickMs);
    connect(timer_, &QTimer::timeout, this, &TLogoForm::Timer1Timer);
    show();
    timer_->start();
}

void TLogoForm::Timer1Timer() {
    // The check comes before the increment, so the calls that see counts 0 to 3 do nothing and the
    // fifth call (count 4) ends the splash. With the default 1000 ms interval that takes about
    // five seconds.
    if (ticks_ > 3) {
        timer_->stop();
        // The main window shows before the splash goes, so there is never a
        // moment without a window that would end the program.
        if (mainWindow_) {
            mainWindow_->show();
            mainWindow_->raise();
            mainWindow_->activateWindow();
        }
        close();
        emit finished();
    }
    ++ticks_;
}

} // namespace app
