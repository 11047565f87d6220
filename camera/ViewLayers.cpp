/*
 * A picture layer is built here that keeps a colour-keyed copy, rebuilt only when marked dirty.
 * LayerStack keeps layers sorted by LayerOrder and then by the order they were added, with
 * ordered_ mirroring entries_ for painting. Each add returns a Handle that removes the layer when
 * reset, moved over or destroyed. The handle holds a weak_ptr to a pointer the stack owns, so a
 * handle that outlives its stack removes nothing.
 */
#include "camera/ViewLayers.h"

#include <QPainter>

#include <algorithm>

namespace camera {

void PictureLayer::setPicture(const QImage& picture) {
    picture_ = picture;
    dirty_ = true;
}

void PictureLayer::clear() {
    picture_ = QImage();
    keyedCopy_ = QImage();
    dirty_ = true;
}

// An unkeyed or empty layer returns the picture itself. Otherwise each pixel whose low 24 bits
// equal the key becomes 0, which is fully transparent in premultiplied format, and every other
// pixel gets alpha 0xFF. For example, 0xFFFFFFFF becomes 0, while 0xFF10FF20 stays opaque.
const QImage& PictureLayer::composited() {
    if (!keyed_ || picture_.isNull())
        return picture_;
    if (dirty_) {
        const QImage src = picture_.format() == QImage::Format_RGB32
                               ? picture_
                               : picture_.convertToFormat(QImage::Format_RGB32);
        if (keyedCopy_.size() != src.size())
            keyedCopy_ = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            QRgb* d = reinterpret_cast<QRgb*>(keyedCopy_.scanLine(y));
            for (int x = 0; x < src.width(); ++x)
                d[x] = (s[x] & 0xFFFFFF) == kLayerKeyColour ? 0u : (s[x] | 0xFF000000u);
        }
        dirty_ = false;
    }
    return keyedCopy_;
}

void PictureLayer::paint(QPainter& painter, const QRectF& area) {
    if (isVisible())
        painter.drawImage(area, composited());
}

LayerStack::Handle::Handle(Handle&& other) noexcept
    : stack_(std::move(other.stack_)), layer_(std::exchange(other.layer_, nullptr)) {}

LayerStack::Handle& LayerStack::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        // The layer this handle held leaves its stack before the handle takes over the other
        // one's.
        reset();
        stack_ = std::move(other.stack_);
        layer_ = std::exchange(other.layer_, nullptr);
    }
    return *this;
}

LayerStack::Handle::~Handle() {
    reset();
}

void LayerStack::Handle::reset() {
    // lock() fails once the stack and its self_ are gone, so nothing is removed then.
    if (const auto stack = stack_.lock(); stack && layer_)
        (*stack)->remove(layer_);
    stack_.reset();
    layer_ = nullptr;
}

LayerStack::Handle LayerStack::add(ViewLayer& layer, LayerOrder order) {
    remove(&layer); // a layer lies in one place only
    entries_.push_back({&layer, int(order), next_++});
    // Ties in order are broken by the add counter. For example, two Drawing layers keep their add
    // order, and both lie above any Still layer, whenever each was added.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.added < b.added;
    });
    ordered_.clear();
    for (const Entry& e : entries_)
        ordered_.push_back(e.layer);
    emit layersChanged();
    return Handle(self_, &layer);
}

void LayerStack::remove(ViewLayer* layer) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [layer](const Entry& e) { return e.layer == layer; });
    if (it == entries_.end())
        return;
    entries_.erase(it);
    // ordered_ always mirrors entries_, so the layer found above is present here too.
    ordered_.erase(std::find(ordered_.begin(), ordered_.end(), layer));
    emit layersChanged();
}

} // namespace camera
