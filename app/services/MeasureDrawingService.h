#pragma once

// The measurement drawing over the video, for the parts that work with what
// it measured (the measurement table). Provided by the measure part.

namespace app {

class MeasureDrawingService {
public:
    virtual ~MeasureDrawingService() = default;
    // Clears the drawing and its shapes, as the toolbar's clear does.
    virtual void clearDrawing() = 0;
    // Whether shapes overlap (the overlap button is down): the table's rows
    // then belong to the undo list and cannot be deleted one by one.
    virtual bool overlapOn() const = 0;
};

} // namespace app
