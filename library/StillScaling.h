#pragma once

// Scaling a snapshot into the view: bicubic (libswscale's SWS_BICUBIC on
// each colour plane, so no colour conversion rounds the picture), and the
// placement of the view picture in its panel.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace library {

// The largest still the view takes: what the BMP and JPEG writers can
// store, and a memory bound for one 24-bit picture.
inline constexpr int kMaxStillSide = 65500;
inline constexpr qint64 kMaxStillBytes = qint64(1) << 30;

// The size a snapshot of `size` takes at `factor`, each side truncated
// toward zero; nothing when it is empty or past the bounds above (or the
// factor is not a finite positive number).
std::optional<QSize> scaledStillSize(QSize size, double factor);

// `picture` scaled to `size` with a bicubic filter, as a 24-bit picture. A
// null picture when it cannot be made (too large, no memory, the scaler
// refused); `why` then says which.
QImage scaleBicubic(const QImage& picture, QSize size, QString* why = nullptr);

// ScaleSnapshotToView: the snapshot at the image-size factor.
QImage ScaleSnapshotToView(const QImage& snapshot, double factor, QString* why = nullptr);

// Initial_ViewImageParameter: where the view picture goes in its panel: at
// its own size when it fits, otherwise scaled down by the larger of the two
// ratios keeping its shape (the scaled side truncated), centred (offsets
// halved toward zero). Nothing for an empty picture or an empty panel.
std::optional<QRect> viewImagePlacement(QSize picture, QSize panel);

} // namespace library
