// Printing, the image viewer and the About window.

#include "app/parts/LibraryPart.h"

#include "app/ProgramState.h"

#include "camera/StillFiles.h"
#include "library/AboutKQDlg.h"
#include "library/ImageViewForm.h"
#include "library/PrintView.h"
#include "platform/DiagnosticLog.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QPrinter>

namespace app {

// Built on the first call, in high-resolution mode. PrintSetClick and PrintViewImage both get it
// from here, so neither has to create it first.
QPrinter& LibraryPart::printer() {
    // One printer for the run, so the page setup holds for the next print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void LibraryPart::PrintSetClick() {
    library::PrintSetClick(printer(), &bench_->window());
}

void LibraryPart::PrintViewImage() {
    QString why;
    const library::PrintResult r = library::PrintViewImage(
        printer(), bench_->state().viewImage(),
        viewer_ && viewer_->isActiveWindow() ? static_cast<QWidget*>(viewer_.data())
                                             : &bench_->window(),
        &why);
    // Only a Failed result is reported. The same reason text goes into the diagnostic log and into
    // the message box.
    if (r == library::PrintResult::Failed) {
        platform::DiagnosticLog::append(QStringLiteral("Print Error: ") + why);
        bench_->showMessage("CannotPrint_MsgBox", "ErrorTitle_MsgBox", platform::MsgButtons::Ok,
                            platform::MsgIcon::Error, why);
    }
}

void LibraryPart::ImageViewer_ToolClick() {
    ShowViewer();
}

// The view still reaches the viewer, and the tools that read it, through
// the scratch file as well.
void LibraryPart::ShowViewer() {
    // With no viewer, the scratch file is not touched either.
    if (!viewer_)
        return;
    const ProgramState& state = bench_->state();
    const QString scratch = state.settings().TempImagePath;
    // An empty view deletes the scratch file, so readers find no older picture there. An empty
    // scratch path skips the write, but the viewer is still shown.
    if (state.viewEmpty()) {
        QFile::remove(scratch);
    } else if (!scratch.isEmpty()) {
        const camera::FileResult r = camera::writeBmpFile(scratch, state.viewImage());
        // A failed write is only logged; the viewer still gets the image from memory.
        if (!r)
            platform::DiagnosticLog::append(QStringLiteral("Viewer: ") + r.message);
    }
    viewer_->ShowViewer(state.viewImage());
}

void LibraryPart::applyViewerRules(const ActionTable& table) {
    if (!viewer_)
        return;
    // Only these five viewer items follow the action table. A name whose flags carry no enabled
    // value keeps its item's current state.
    for (const char* name :
         {"Open_Image", "Save_Image", "Delete_Image", "Print_Image", "Image_Process"}) {
        const ActionFlags flags = table.flags(name);
        if (flags.enabled)
            viewer_->item(name)->setEnabled(*flags.enabled);
    }
}

void LibraryPart::AboutClick() {
    // Without an About dialog this does nothing.
    if (about_)
        about_->exec();
}

} // namespace app
