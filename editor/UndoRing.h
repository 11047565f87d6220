#pragma once

// The editor's undo ring: four pictures, so the newest state and three
// earlier ones can be reached. Recording after an undo cuts the undone
// states off; redo walks forward to the newest state and stops there.
//
// Pictures are kept as implicitly shared QImages: recording costs no copy
// until the view picture is painted on again.

#include <QImage>

#include <array>

namespace editor {

class UndoRing {
public:
    static constexpr int kSlots = 4;

    // Forgets every step (positions, flags and the step count).
    void clear();
    // Forgets every step but keeps the step count (a rotation, a paste of a
    // picture of another size: the old steps no longer fit the picture).
    void clearKeepingCount();

    // Records `picture` as the newest step. A null picture (no memory for
    // it) is refused and logged; the ring stays as it was.
    bool record(const QImage& picture);

    bool canUndo() const;
    bool canRedo() const;
    // The picture one step back or forward; null when there is none. The
    // step count follows only steps that happened.
    QImage undo();
    QImage redo();

    // Committed steps since the ring was last cleared (the first record
    // included): above 1 the picture was edited.
    int stepCount() const { return stepCount_; }
    void setStepCount(int n) { stepCount_ = n; }

    // The ring's positions, for tests and the diagnostic log.
    int writeIndex() const { return write_; }
    int currentIndex() const { return current_; }
    int newestIndex() const { return newest_; }
    int redoStopIndex() const { return redoStop_; }
    bool slotValid(int i) const { return valid_[size_t(i)]; }
    bool slotLive(int i) const { return live_[size_t(i)]; }
    const QImage& slot(int i) const { return slots_[size_t(i)]; }

private:
    static int next(int i) { return (i + 1) % kSlots; }
    static int previous(int i) { return (i + kSlots - 1) % kSlots; }

    std::array<QImage, kSlots> slots_;
    std::array<bool, kSlots> valid_{};
    std::array<bool, kSlots> live_{};
    int write_ = 0;
    int current_ = 0;
    int newest_ = 0;
    int redoStop_ = 0;
    int stepCount_ = 0;
};

} // namespace editor
