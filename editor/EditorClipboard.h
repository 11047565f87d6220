#pragma once

// The clipboard as the editor sees it: does it hold a picture, take one,
// give one. The program uses the system clipboard; tests use the same
// class on the offscreen platform, whose clipboard lives in the process.

#include <QImage>

namespace editor {

class ClipboardPort {
public:
    virtual ~ClipboardPort() = default;
    virtual bool hasImage() const = 0;
    // The picture on the clipboard as 24-bit RGB; null when there is none.
    virtual QImage image() const = 0;
    virtual void setImage(const QImage& picture) = 0;
};

class SystemClipboard final : public ClipboardPort {
public:
    bool hasImage() const override;
    QImage image() const override;
    void setImage(const QImage& picture) override;
};

} // namespace editor
