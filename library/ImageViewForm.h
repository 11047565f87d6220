#pragma once

// TImageViewForm: the image viewer, a window of its own that shows the view
// still pixel for pixel with scroll bars and offers the still commands from
// its own menu. Closing it only hides it. It shows what it is given; the
// picture library decides what that is and what its commands do.

#include "lang/Retranslate.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <span>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;

namespace library {

// The viewer's texts: its menu items and its title.
std::span<const lang::TextBinding> imageViewTexts();

class TImageViewForm final : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewForm(QWidget* parent = nullptr);

    // ShowViewer: loads the picture and shows the window, or, when it shows
    // already, reloads it and gives it the focus.
    void ShowViewer(const QImage& picture);
    // LoadViewer: a maximized viewer returns to its normal size, then shows
    // `picture`. An empty picture empties the viewer, so it never shows a
    // still that is gone.
    void LoadViewer(const QImage& picture);
    // FitViewer: sizes the window around the picture within the work area
    // and moves it to the screen's top-left corner.
    void FitViewer();

    bool viewerOpen() const { return open_; }
    const QImage& shownPicture() const { return picture_; }
    // The bar at the top that takes the image-processing toolbar.
    QWidget* coolBar() const { return coolBar_; }
    // The six menu items by object name ("Open_Image", ...).
    QAction* item(const char* name) const;
    // Asked before the window closes; false keeps it open (the still could
    // not be saved).
    void setCloseGuard(std::function<bool()> mayClose) { mayClose_ = std::move(mayClose); }
    void ImageViewForm_InfoSet();

signals:
    void openChanged(bool open);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMenuBar* menu_ = nullptr;
    QWidget* coolBar_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QLabel* imageViewMap_ = nullptr;
    QImage picture_;
    std::function<bool()> mayClose_;
    bool open_ = false;
};

} // namespace library
