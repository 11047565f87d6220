#pragma once

// What lies over the live picture: layers painted in a stated order over the
// camera frame. Whoever draws over the video (the measuring, the overlay,
// the search marks) adds a layer of its own to the view's stack; the view
// knows none of them by name.

#include <QImage>
#include <QObject>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;

namespace camera {

// The place of a layer in the stack, lowest first. Layers of the same order
// lie in the order they were added.
enum class LayerOrder : int {
    Still = 100,   // a frozen frame or a loaded picture that replaces the video
    Overlay = 200, // a reference picture or marks laid over the video
    Drawing = 300, // rulers, shapes and their labels
    Marks = 400,   // results shown on top of everything (search marks)
};

class ViewLayer {
public:
    virtual ~ViewLayer() = default;
    virtual bool isVisible() const = 0;
    // Paints the layer over `area`, the place the picture takes on the target.
    virtual void paint(QPainter& painter, const QRectF& area) = 0;
    // Whether a grab of "the picture as shown" takes this layer along. A
    // frozen still does; rulers, shapes and marks are burnt into a still only
    // by their own saves.
    virtual bool partOfPicture() const { return false; }
    // The size the layer's own picture has, when it has one: a grab with no
    // camera frame takes the size of the lowest layer that has one.
    virtual QSize naturalSize() const { return {}; }
};

// Pure white (0xFFFFFF) in a keyed picture layer is transparent, which is
// why a colour chosen as white is stored as 0xFFFFFE elsewhere.
inline constexpr QRgb kLayerKeyColour = 0xFFFFFF;

// A layer that is one picture, stretched over the area. The keyed copy
// (white made transparent) is rebuilt only after the picture changed, never
// per painted frame.
class PictureLayer final : public ViewLayer {
public:
    explicit PictureLayer(bool colourKeyed, bool partOfPicture = false)
        : keyed_(colourKeyed), partOfPicture_(partOfPicture) {}

    void setPicture(const QImage& picture);
    // Direct access for drawing; call changed() afterwards.
    QImage& picture() { return picture_; }
    const QImage& picture() const { return picture_; }
    void changed() { dirty_ = true; }
    void clear();

    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const override { return visible_ && !picture_.isNull(); }
    bool isEmpty() const { return picture_.isNull(); }
    bool partOfPicture() const override { return partOfPicture_; }
    QSize naturalSize() const override { return picture_.size(); }
    void paint(QPainter& painter, const QRectF& area) override;

    // What is painted: the picture, with the key colour made transparent
    // when this layer is keyed.
    const QImage& composited();

private:
    QImage picture_;
    QImage keyedCopy_;
    bool keyed_;
    bool partOfPicture_;
    bool dirty_ = true;
    bool visible_ = false;
};

class LayerStack final : public QObject {
    Q_OBJECT
public:
    // Keeps a layer in the stack for as long as it lives; moving it keeps
    // the place, destroying it takes the layer out.
    class Handle {
    public:
        Handle() = default;
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ~Handle();
        void reset();

    private:
        friend class LayerStack;
        Handle(std::weak_ptr<LayerStack*> stack, ViewLayer* layer)
            : stack_(std::move(stack)), layer_(layer) {}
        std::weak_ptr<LayerStack*> stack_; // empty once the stack is gone
        ViewLayer* layer_ = nullptr;
    };

    explicit LayerStack(QObject* parent = nullptr)
        : QObject(parent), self_(std::make_shared<LayerStack*>(this)) {}
    ~LayerStack() override = default;

    // Adds `layer` at `order`; it stays until the handle goes.
    [[nodiscard]] Handle add(ViewLayer& layer, LayerOrder order);
    // The layers lowest first.
    const std::vector<ViewLayer*>& inOrder() const { return ordered_; }
    // A layer's picture or visibility changed: the view paints again.
    void changed() { emit layersChanged(); }

signals:
    void layersChanged();

private:
    void remove(ViewLayer* layer);

    struct Entry {
        ViewLayer* layer;
        int order;
        quint64 added;
    };

    std::vector<Entry> entries_;
    std::vector<ViewLayer*> ordered_;
    quint64 next_ = 0;
    std::shared_ptr<LayerStack*> self_;
};

} // namespace camera
