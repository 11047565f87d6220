/*
 * Builds the viewer window in its constructor: a menu bar of named actions, a hidden bar for a
 * toolbar, and a scroll area holding a label that shows the picture. LoadViewer stores the picture
 * and calls FitViewer, which gets the scroll box size from viewerScrollBoxSize and shrinks the
 * window around it. showEvent and closeEvent keep open_ in step and emit openChanged on each
 * change. Texts come from imageViewTexts through lang::Retranslate, on construction and on every
 * show.
 */
#include "library/ImageViewForm.h"

#include "library/ImageViewLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace library {

namespace {

struct ItemRow {
    const char* name;
    const char* caption;
};
// These object names match the names in imageViewTexts and the ones item() looks up, so a renamed
// entry loses its text or its lookup.
constexpr ItemRow kItems[] = {
    {"Open_Image", "Open"},     {"Save_Image", "Save"},
    {"Delete_Image", "Delete"}, {"Image_Process", "Image Process"},
    {"Print_Image", "Print"},   {"Exit_Image", "Exit"},
};

} // namespace

std::span<const lang::TextBinding> imageViewTexts() {
    static const lang::TextBinding table[] = {
        {"", "ImageViewer_Tool->Caption", "windowTitle"},
        {"Open_Image", "Open_Image->Caption", "text"},
        {"Save_Image", "Save_Image->Caption", "text"},
        {"Delete_Image", "Delete_Image->Caption", "text"},
        {"Image_Process", "Image_Process->Caption", "text"},
        {"Print_Image", "Print_Image->Caption", "text"},
        {"Exit_Image", "Exit_Image->Caption", "text"},
    };
    return table;
}

// Qt::Window keeps the form a window of its own even with a parent.
TImageViewForm::TImageViewForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ImageViewForm"));
    setWindowTitle(QStringLiteral("Image Viewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menu_ = new QMenuBar(this);
    for (const ItemRow& row : kItems) {
        QAction* a = menu_->addAction(QLatin1String(row.caption));
        a->setObjectName(QLatin1String(row.name));
    }
    layout->setMenuBar(menu_);
    connect(item("Exit_Image"), &QAction::triggered, this, &QWidget::close);

    coolBar_ = new QWidget(this);
    coolBar_->setObjectName(QStringLiteral("CoolBar1"));
    coolBar_->setLayout(new QHBoxLayout);
    coolBar_->layout()->setContentsMargins(0, 0, 0, 0);
    coolBar_->hide(); // shows while it holds a toolbar
    layout->addWidget(coolBar_);

    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox1"));
    scrollBox_->setAlignment(Qt::AlignCenter);
    imageViewMap_ = new QLabel;
    imageViewMap_->setObjectName(QStringLiteral("ImageViewMap"));
    scrollBox_->setWidget(imageViewMap_);
    layout->addWidget(scrollBox_);
    ImageViewForm_InfoSet();
}

QAction* TImageViewForm::item(const char* name) const {
    // Looks only at the menu bar's direct children, which is where addAction puts the actions.
    return menu_->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TImageViewForm::ImageViewForm_InfoSet() {
    lang::Retranslate(*this, imageViewTexts());
}

void TImageViewForm::ShowViewer(const QImage& picture) {
    LoadViewer(picture);
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TImageViewForm::LoadViewer(const QImage& picture) {
    // Back to normal size first, so FitViewer sizes a normal window and not a maximized one.
    if (isMaximized())
        showNormal();
    picture_ = picture;
    if (picture.isNull()) {
        imageViewMap_->clear();
        imageViewMap_->resize(0, 0);
    } else {
        imageViewMap_->setPixmap(QPixmap::fromImage(picture));
        imageViewMap_->resize(picture.size());
    }
    FitViewer();
}

void TImageViewForm::FitViewer() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize workArea = s ? s->availableGeometry().size() : QSize(1024, 768);
    // Frame size is the window's outer size minus its client area. The toolbar counts only while
    // the cool bar is visible, and 1024x768 stands in when no screen is known.
    const QSize frame = frameGeometry().size() - geometry().size();
    const int toolbar = coolBar_->isVisible() ? coolBar_->sizeHint().height() : 0;
    const QSize box = viewerScrollBoxSize({picture_.size(), workArea, frame, toolbar});
    scrollBox_->setFixedSize(box);
    coolBar_->setFixedWidth(box.width());
    update();
    if (s)
        move(s->availableGeometry().topLeft());
    // Shrinks the window to the fixed scroll box and cool bar after it has been moved.
    adjustSize();
}

void TImageViewForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ImageViewForm_InfoSet();
    if (!open_) {
        open_ = true;
        // Emitted only on a change from closed to open, so showing an open viewer again sends
        // nothing.
        emit openChanged(true);
    }
}

void TImageViewForm::closeEvent(QCloseEvent* event) {
    // A guard that returns false ignores the event: the window stays and open_ is unchanged.
    if (mayClose_ && !mayClose_()) {
        event->ignore();
        return;
    }
    event->accept();
    if (open_) {
        open_ = false;
        emit openChanged(false);
    }
}

} // namespace library
