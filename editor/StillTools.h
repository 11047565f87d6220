#pragma once

// The two modes that work on the still on show, image processing and the
// editor, and the rules between them: entering one leaves the other, a
// new still resets both, a deleted still leaves both. This is what the
// program's glue talks to.
//
// Both modes show their committed pictures through the host. The program
// then hands the same picture back as its view still; setStill knows its
// own pictures and does not start over on them (filters would stack).

#include "editor/ImageProcessing.h"
#include "editor/StillEditor.h"

#include <QObject>

namespace editor {

class StillTools final : public QObject {
    Q_OBJECT
public:
    StillTools(StillHost host, ClipboardPort& clipboard, QObject* parent = nullptr);

    ImageProcessing& processing() { return processing_; }
    StillEditor& editor() { return editor_; }

    // The still now on show (what the next filter or edit starts from).
    QImage still() const;

    // A still came into the view (a capture, an opened file, a gallery
    // pick): both modes start over from it.
    void setStill(const QImage& picture);
    // The still was deleted: both modes are left without questions.
    void clearStill();

    // The editor button: leaving asks whether to save what this session
    // changed; entering leaves image processing first.
    void toggleEditor();
    // The image-processing button: entering leaves the editor.
    void toggleProcessing();
    // Saving the view while a filter result shows makes it the filters'
    // input and releases the filter buttons.
    void keepFilterResult();

signals:
    // A mode started or ended.
    void modesChanged();

private:
    StillHost wrap(StillHost host);

    StillHost host_;
    qint64 lastPublished_ = 0;
    QImage still_;
    ImageProcessing processing_;
    StillEditor editor_;
};

} // namespace editor
