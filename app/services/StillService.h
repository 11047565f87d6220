#pragma once

// The picture library's services for the other parts: saving a picture
// under the next name of the day, and taking a picture as a new still.
// Provided by the library part.

#include "app/Part.h"

#include <QImage>
#include <QString>

#include <optional>

namespace app {

class StillService {
public:
    virtual ~StillService() = default;
    // Saves `picture` under the next name of the day, in the folder and
    // format of the gallery's page; a measurement drawing carries
    // `scalePrefix` (the active scale's part of its name). The path written,
    // or nothing when it failed (the user was told why) or was cancelled.
    virtual std::optional<QString> saveStill(const QImage& picture,
                                             const std::optional<QString>& scalePrefix) = 0;
    // Takes `picture` as a new still, as the capture button does with a
    // camera frame: the view, auto save, the gallery.
    virtual void captureStill(const QImage& picture) = 0;
    // Before the view's still is replaced: an unsaved one is offered for
    // saving. SaveFailed means the user wanted it kept and it could not be
    // saved: the caller must not replace it.
    virtual SaveOffer offerToSaveView() = 0;
};

} // namespace app
