#pragma once

// The measuring's state that other parts of the program read: the scale in
// force and the label options for new shapes. One object, owned by the
// measuring, that says when either changes.

#include "measure/Labels.h"
#include "measure/ScaleUnits.h"

#include <QObject>

namespace measure {

class MeasureState final : public QObject {
    Q_OBJECT
public:
    explicit MeasureState(QObject* parent = nullptr) : QObject(parent) {}

    // The active scale. Whoever changes it in place calls scaleEdited().
    ScaleState& scale() { return scale_; }
    const ScaleState& scale() const { return scale_; }
    void scaleEdited() { emit scaleChanged(); }

    // The label options in force. Whoever changes them in place calls
    // labelOptionsEdited().
    LabelOptions& labelOptions() { return labels_; }
    const LabelOptions& labelOptions() const { return labels_; }
    void setLabelOptions(const LabelOptions& options) {
        labels_ = options;
        emit labelOptionsChanged();
    }
    void labelOptionsEdited() { emit labelOptionsChanged(); }

signals:
    void scaleChanged();
    void labelOptionsChanged();

private:
    ScaleState scale_;
    LabelOptions labels_;
};

} // namespace measure
