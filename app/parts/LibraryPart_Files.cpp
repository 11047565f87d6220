// Saving, the offer to save and deleting the view still.

#include "app/parts/LibraryPart.h"

#include "lang/Retranslate.h"
#include "lang/SaveFailureNotice.h"

#include "app/ProgramState.h"
#include "app/UserSettings.h"

#include "camera/StillFiles.h"
#include "library/ImageViewForm.h"
#include "platform/DiagnosticLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace app {

namespace {

// Sets a flag for the length of a scope.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = before_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

} // namespace

void LibraryPart::loadCounters() {
    const DefDataRecord& d = bench_->state().settings().DefData;
    counters_ = {d.TodayDate, d.BmpNumber, d.JpgNumber, d.AviNumber};
}

// The numbers are spent as soon as they are handed out, also when the save
// is cancelled afterwards, so they go to the settings file at once.
void LibraryPart::writeCounters() {
    ProcessState& settings = bench_->state().settings();
    DefDataRecord& d = settings.DefData;
    d.TodayDate = counters_.TodayDate;
    d.BmpNumber = counters_.BmpNumber;
    d.JpgNumber = counters_.JpgNumber;
    d.AviNumber = counters_.AviNumber;
    writeDefDataMembers(settings, {&DefDataRecord::TodayDate, &DefDataRecord::BmpNumber,
                                   &DefDataRecord::JpgNumber, &DefDataRecord::AviNumber});
}

std::optional<QString> LibraryPart::saveStill(const QImage& picture,
                                              const std::optional<QString>& scalePrefix) {
    return Save_ImageFile(picture, scalePrefix, false);
}

std::optional<QString> LibraryPart::Save_ImageFile(const QImage& picture,
                                                   const std::optional<QString>& scalePrefix,
                                                   bool isView) {
    const bool measurementDrawing = scalePrefix.has_value();
    BusyScope busy(busy_);
    ProgramState& state = bench_->state();
    const ProcessState& settings = state.settings();
    // An ordinary save from the video tab saves a JPG and shows that tab.
    if (state.galleryTab() == library::kAviTab && !measurementDrawing)
        state.setGalleryTab(library::kJpgTab);

    library::SaveSettings s;
    s.galleryTab = state.galleryTab();
    s.automatic = state.autoSave() || timedStills_;
    if (scalePrefix)
        s.drawingPrefix = *scalePrefix;
    s.bmpFolder = settings.CurBmpPath;
    s.jpgFolder = settings.CurJpgPath;
    s.defaultBmpFolder = settings.DefaultBmpPath;
    s.defaultJpgFolder = settings.DefaultJpgPath;
    s.jpegQuality = jpegQuality_;

    loadCounters();
    const library::SaveOutcome outcome = saving_->save(picture, s, saveDialog_);
    switch (outcome.status) {
    case library::SaveStatus::Written:
        break;
    case library::SaveStatus::Cancelled:
        return std::nullopt;
    case library::SaveStatus::UnknownType:
        bench_->showMessage("UnknownImageType_MsgBox", "ErrorTitle_MsgBox",
                            platform::MsgButtons::Ok, platform::MsgIcon::Error, outcome.path);
        return std::nullopt;
    case library::SaveStatus::Failed:
        showSaveFailure(outcome);
        return std::nullopt;
    }
    // Only the very picture that was saved counts as saved: a still that
    // replaced it meanwhile stays unsaved.
    if (isView && !state.viewEmpty() && state.viewImage().cacheKey() == picture.cacheKey())
        state.markViewSaved(outcome.path);
    state.setGalleryTab(outcome.format == library::StillFormat::Bmp ? library::kBmpTab
                                                                    : library::kJpgTab);
    emit bench_->libraryChanged(outcome.path);
    return outcome.path;
}

void LibraryPart::showSaveFailure(const library::SaveOutcome& outcome) {
    platform::DiagnosticLog::append(QStringLiteral("Exception Error at Save_ImageFile: ") +
                                    outcome.reason);
    // The file system's refusals read in the user's language ("could not
    // write ...: no space left on device"); other reasons as they are.
    if (outcome.error)
        platform::ShowMessageBox(lang::saveFailureText("StillNotSaved_MsgBox", outcome.error),
                                 lang::textOr(QStringLiteral("ErrorTitle_MsgBox")),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Error);
    else
        bench_->showMessage("StillNotSaved_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error, outcome.reason);
}

void LibraryPart::SaveImage_BtnClick() {
    const ProgramState& state = bench_->state();
    if (state.viewEmpty())
        return;
    Save_ImageFile(state.viewImage(), std::nullopt, true);
}

SaveOffer LibraryPart::offerToSave() {
    return WhetherSaveImageMessage();
}

// Asked in every window size: a still captured in the Normal size and left
// unsaved is offered before it is lost, also after a switch to a
// video-only size.
SaveOffer LibraryPart::WhetherSaveImageMessage() {
    const ProgramState& state = bench_->state();
    if (state.viewEmpty() || !state.viewUnsaved())
        return SaveOffer::NothingToSave;
    const QImage picture = state.viewImage();
    platform::MsgResult answer;
    {
        BusyScope busy(busy_);
        answer = bench_->showMessage("WhetherSaveImage_MsgBox", "AttentionTitle_MsgBox",
                                     platform::MsgButtons::OkCancel, platform::MsgIcon::Question);
    }
    if (answer != platform::MsgResult::Ok)
        return SaveOffer::Declined;
    return Save_ImageFile(picture, std::nullopt, true) ? SaveOffer::Saved : SaveOffer::SaveFailed;
}

void LibraryPart::DeleteImage() {
    ProgramState& state = bench_->state();
    platform::MsgResult answer;
    {
        BusyScope busy(busy_);
        answer = bench_->showMessage("WhetherDeleteImage_MsgBox", "AttentionTitle_MsgBox",
                                     platform::MsgButtons::OkCancel, platform::MsgIcon::Info);
    }
    if (answer != platform::MsgResult::Ok)
        return;
    // The file the still was loaded from or saved to goes to the trash; a
    // still that names no file (fresh, or saved by Auto Save) only leaves
    // the view.
    const QString path = state.viewFile();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const camera::FileResult r = camera::removeStillFile(path, true);
        if (!r) {
            platform::DiagnosticLog::append(QStringLiteral("Delete Error: ") + r.message);
            bench_->showMessage("ImageNotDeleted_MsgBox", "ErrorTitle_MsgBox",
                                platform::MsgButtons::Ok, platform::MsgIcon::Error, r.message);
            return; // the still stays on show, as its file stays on disk
        }
        emit bench_->libraryChanged(path);
    }
    state.clearView();
}

bool LibraryPart::shutdown(ShutdownStep step) {
    if (step == ShutdownStep::StopTimers) {
        if (stillRetry_)
            stillRetry_->stop();
        if (bench_)
            QFile::remove(bench_->state().settings().TempImagePath);
    }
    return true;
}

} // namespace app
