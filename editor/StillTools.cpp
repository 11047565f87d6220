/*
 * Keeps the image-processing mode and the editor on one shared still, and entering either mode
 * leaves the other. Each mode gets a copy of the host whose publish also stores the picture in
 * still_ and its cacheKey in lastPublished_. setStill compares an incoming picture's key with it
 * and ignores a picture the program hands back after a mode published it. Leaving the editor
 * passes its still to the filters as their original.
 */
#include "editor/StillTools.h"

namespace editor {

StillTools::StillTools(StillHost host, ClipboardPort& clipboard, QObject* parent)
    : QObject(parent), host_(completedHost(std::move(host))), processing_(wrap(host_)),
      editor_(wrap(host_), clipboard) {}

// The lambda calls host_.publish, the unwrapped function, so it never calls itself. host_ is
// declared before both modes, so it is complete when the constructor copies it.
StillHost StillTools::wrap(StillHost host) {
    host.publish = [this](const QImage& picture, bool unsaved, bool forgetFile) {
        lastPublished_ = picture.cacheKey();
        still_ = picture;
        host_.publish(picture, unsaved, forgetFile);
    };
    return host;
}

QImage StillTools::still() const {
    return editor_.active() ? editor_.still() : still_;
}

void StillTools::setStill(const QImage& picture) {
    // A null picture skips the key check and always clears both modes.
    if (!picture.isNull() && picture.cacheKey() == lastPublished_)
        return;
    still_ = picture;
    if (picture.isNull()) {
        clearStill();
        return;
    }
    processing_.setOriginal(picture);
    processing_.reset();
    editor_.replaceStill(picture);
    emit modesChanged();
}

void StillTools::clearStill() {
    still_ = QImage();
    editor_.leave();
    processing_.reset(); // no result to keep: no question
    processing_.leave();
    emit modesChanged();
}

void StillTools::toggleEditor() {
    if (editor_.active()) {
        editor_.offerToSave();
        editor_.leave();
        still_ = editor_.still();
        processing_.setOriginal(still_);
        processing_.reset();
    } else {
        if (processing_.active())
            processing_.leave();
        // With no still yet, the editor starts from what the filters show.
        const QImage picture = still_.isNull() ? processing_.shown() : still_;
        editor_.enter(picture);
    }
    emit modesChanged();
}

void StillTools::toggleProcessing() {
    if (processing_.active()) {
        processing_.leave();
    } else {
        if (editor_.active()) {
            editor_.leave(true);
            still_ = editor_.still();
        }
        // The filters start from what is on show, however the editor was left.
        processing_.setOriginal(still_);
        processing_.enter();
    }
    emit modesChanged();
}

void StillTools::keepFilterResult() {
    if (processing_.active())
        processing_.keepResult();
}

} // namespace editor
