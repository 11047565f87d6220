/*
 * Builds the gallery's tab pages and supplies the texts their controls show. Each GalleryTabPage
 * lays five sunken frames in a row, each with a centred GalleryThumb, followed by a page counter,
 * a pair of arrow buttons and a folder button, and names every control from `prefix` and `number`.
 * A thumbnail's double-click or context menu reaches the page as a slot index only while that slot
 * holds a file path. showSlot assigns a path and clears the old picture, and setThumbnail later
 * fills the slot only if the path still matches, so a late picture for a replaced file is dropped.
 */
#include "app/parts/GalleryPartPages.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace app {

namespace {

// The thumbnails' frames across the page, the controls to their right.
constexpr QSize kThumb{128, 96};
// Each frame is the thumbnail plus a 3-pixel border on every side: 128+6 by 96+6.
constexpr QSize kBevel{134, 102};
constexpr int kBevelLeft = 6;
constexpr int kBevelTop = 8;
// Frame width 134 plus a 4-pixel gap, so the five frames start at x = 6, 144, 282, 420 and 558.
constexpr int kBevelStep = 138;
// 6 + 5*138 + 4 = 700: the last frame ends at 558+134 = 692, leaving an 8-pixel gap before the
// controls.
constexpr int kControlsLeft = kBevelLeft + 5 * kBevelStep + 4;
constexpr int kControlsWidth = 96;

} // namespace

// Each row binds an object name set in the constructor to a text key and the widget property that
// receives it; one object can appear twice, once for its caption and once for its tooltip.
std::span<const lang::TextBinding> galleryTexts() {
    static const lang::TextBinding kTexts[] = {
        {"TabSheet1", "TabSheet1->Caption", "windowTitle"},
        {"TabSheet2", "TabSheet2->Caption", "windowTitle"},
        {"TabSheet3", "TabSheet3->Caption", "windowTitle"},
        {"ListBmpPath_Btn", "ListBmpPath_Btn->Caption", "text"},
        {"ListJpgPath_Btn", "ListJpgPath_Btn->Caption", "text"},
        {"ListAviPath_Btn", "ListAviPath_Btn->Caption", "text"},
        {"ListBmpPath_Btn", "ListBmpPath_Btn->Hint", "toolTip"},
        {"ListJpgPath_Btn", "ListJpgPath_Btn->Hint", "toolTip"},
        {"ListAviPath_Btn", "ListAviPath_Btn->Hint", "toolTip"},
        {"ListBmp_UpDown", "ListBmp_UpDown->Hint", "toolTip"},
        {"ListJpg_UpDown", "ListJpg_UpDown->Hint", "toolTip"},
        {"ListAvi_UpDown", "ListAvi_UpDown->Hint", "toolTip"},
        // The popup's "Open File" says what the "File" menu's item says.
        {"OpenFile1", "OpenFile->Caption", "text"},
        {"DeleteFile1", "DeleteFile1->Caption", "text"},
        {"DeleteAllFile1", "DeleteAllFile1->Caption", "text"},
    };
    // The array is a function-local static, so the returned span stays valid for the whole run.
    return kTexts;
}

void GalleryThumb::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double-click emits; the base handler runs for every button.
    if (event->button() == Qt::LeftButton)
        emit activated();
    QLabel::mouseDoubleClickEvent(event);
}

void GalleryThumb::contextMenuEvent(QContextMenuEvent* event) {
    emit menuRequested(event->globalPos());
    // Accepting the event keeps the context menu from also reaching the parent frame or page.
    event->accept();
}

GalleryTabPage::GalleryTabPage(const QString& prefix, int number, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet%1").arg(number));
    for (int i = 0; i < kSlots; ++i) {
        auto* bevel = new QFrame(this);
        bevel->setObjectName(QStringLiteral("%1_Bevel%2").arg(prefix).arg(i + 1));
        bevel->setFrameShape(QFrame::Panel);
        bevel->setFrameShadow(QFrame::Sunken);
        bevel->setGeometry(kBevelLeft + i * kBevelStep, kBevelTop, kBevel.width(), kBevel.height());
        auto* thumb = new GalleryThumb(bevel);
        thumb->setObjectName(QStringLiteral("%1_Image%2").arg(prefix).arg(i + 1));
        thumb->setAlignment(Qt::AlignCenter);
        // Centres the thumbnail in its frame: ((134-128)/2, (102-96)/2) = (3, 3).
        thumb->setGeometry(QRect(
            QPoint((kBevel.width() - kThumb.width()) / 2, (kBevel.height() - kThumb.height()) / 2),
            kThumb));
        // `i` is captured by value so each lambda reports its own slot, and a slot with an empty
        // path stays silent.
        connect(thumb, &GalleryThumb::activated, this, [this, i] {
            if (!paths_[size_t(i)].isEmpty())
                emit thumbnailActivated(i);
        });
        connect(thumb, &GalleryThumb::menuRequested, this, [this, i](QPoint at) {
            if (!paths_[size_t(i)].isEmpty())
                emit thumbnailMenuRequested(i, at);
        });
        bevels_[size_t(i)] = bevel;
        thumbs_[size_t(i)] = thumb;
    }

    counter_ = new QLabel(this);
    counter_->setObjectName(prefix + QStringLiteral("Num_Label"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setGeometry(kControlsLeft, kBevelTop + 4, kControlsWidth, 22);

    auto* upDown = new QWidget(this);
    upDown->setObjectName(QStringLiteral("List%1_UpDown").arg(prefix));
    // The 56-pixel arrow pair is centred in the 96-pixel column: x = 700 + 20 = 720.
    upDown->setGeometry(kControlsLeft + (kControlsWidth - 56) / 2, kBevelTop + 32, 56, 26);
    auto* arrows = new QHBoxLayout(upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(2);
    previous_ = new QToolButton(upDown);
    previous_->setObjectName(upDown->objectName() + QStringLiteral("Prev"));
    previous_->setArrowType(Qt::LeftArrow);
    next_ = new QToolButton(upDown);
    next_->setObjectName(upDown->objectName() + QStringLiteral("Next"));
    next_->setArrowType(Qt::RightArrow);
    arrows->addWidget(previous_);
    arrows->addWidget(next_);
    connect(previous_, &QToolButton::clicked, this, &GalleryTabPage::previousPage);
    connect(next_, &QToolButton::clicked, this, &GalleryTabPage::nextPage);

    folder_ = new QPushButton(this);
    folder_->setObjectName(QStringLiteral("List%1Path_Btn").arg(prefix));
    folder_->setGeometry(kControlsLeft, kBevelTop + 66, kControlsWidth, 28);
    connect(folder_, &QPushButton::clicked, this, &GalleryTabPage::folderButtonClicked);
}

// Out-of-range slots are ignored; showing the same path again returns early, so a thumbnail that
// already arrived is kept.
void GalleryTabPage::showSlot(int slot, const QString& path) {
    if (slot < 0 || slot >= kSlots)
        return;
    QString& current = paths_[size_t(slot)];
    if (current == path)
        return;
    current = path;
    GalleryThumb* thumb = thumbs_[size_t(slot)];
    // Clearing leaves slotHasPicture false until setThumbnail delivers a picture for this path.
    thumb->clear();
    thumb->setToolTip(path);
    // The pointing cursor marks slots that react to clicks, matching the empty-path checks in the
    // constructor's lambdas.
    thumb->setCursor(path.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void GalleryTabPage::setThumbnail(int slot, const QString& path, const QImage& picture) {
    // A picture for a path the slot no longer holds, or for an empty slot, is discarded.
    if (slot < 0 || slot >= kSlots || paths_[size_t(slot)] != path || path.isEmpty())
        return;
    thumbs_[size_t(slot)]->setPixmap(QPixmap::fromImage(picture));
}

QString GalleryTabPage::slotPath(int slot) const {
    return slot >= 0 && slot < kSlots ? paths_[size_t(slot)] : QString();
}

bool GalleryTabPage::slotHasPicture(int slot) const {
    return slot >= 0 && slot < kSlots && !thumbs_[size_t(slot)]->pixmap().isNull();
}

void GalleryTabPage::setCounter(const QString& text) {
    counter_->setText(text);
}

QString GalleryTabPage::counter() const {
    return counter_->text();
}

void GalleryTabPage::setPageButtons(bool previous, bool next) {
    previous_->setEnabled(previous);
    next_->setEnabled(next);
}

} // namespace app
