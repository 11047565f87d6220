#pragma once

// The widgets of the gallery: one page per tab with five thumbnails in
// their frames, the page counter, the page arrows and the folder button.
// They only show what the gallery part gives them and report clicks.

#include "lang/Retranslate.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <array>
#include <span>

class QPushButton;
class QToolButton;

namespace app {

// The texts of the gallery: tab captions, folder buttons, page arrows and
// the thumbnails' popup menu.
std::span<const lang::TextBinding> galleryTexts();

// One thumbnail: double-click and the context menu are reported.
class GalleryThumb final : public QLabel {
    Q_OBJECT
public:
    explicit GalleryThumb(QWidget* parent) : QLabel(parent) {}

signals:
    void activated();
    void menuRequested(QPoint globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class GalleryTabPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 5;

    // `prefix` ("Bmp", "Jpg", "Avi") and `number` (1 to 3) name the
    // controls: "TabSheet1", "Bmp_Image1".."Bmp_Image5", "Bmp_Bevel1"..,
    // "BmpNum_Label", "ListBmp_UpDown", "ListBmpPath_Btn".
    GalleryTabPage(const QString& prefix, int number, QWidget* parent = nullptr);

    // The file a slot stands for (empty: an empty slot). A new file clears
    // the slot's picture until its thumbnail comes.
    void showSlot(int slot, const QString& path);
    // Shows a thumbnail when the slot still stands for `path`.
    void setThumbnail(int slot, const QString& path, const QImage& picture);
    QString slotPath(int slot) const;
    bool slotHasPicture(int slot) const;
    GalleryThumb* thumb(int slot) const { return thumbs_[size_t(slot)]; }

    void setCounter(const QString& text);
    QString counter() const;
    void setPageButtons(bool previous, bool next);
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QPushButton* folderButton() const { return folder_; }

signals:
    void thumbnailActivated(int slot);
    void thumbnailMenuRequested(int slot, QPoint globalPos);
    void previousPage();
    void nextPage();
    void folderButtonClicked();

private:
    std::array<QWidget*, kSlots> bevels_{};
    std::array<GalleryThumb*, kSlots> thumbs_{};
    std::array<QString, kSlots> paths_{};
    QLabel* counter_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QPushButton* folder_ = nullptr;
};

} // namespace app
