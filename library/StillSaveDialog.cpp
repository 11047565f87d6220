/*
 * Runs a Qt save dialog for a still. A filterIndex of 1 preselects the BMP filter and any other
 * value preselects JPEG, and whichever filter the user picks sets the suffix that a bare name
 * gets. The first selected path is returned, or nothing when the dialog is cancelled or selects
 * nothing.
 */
#include "library/StillSaveDialog.h"

#include "lang/Retranslate.h"

#include <QFileDialog>

namespace library {

std::optional<QString> runStillSaveDialog(QWidget* parent, const SaveDialogRequest& request) {
    const QStringList filters{QStringLiteral("Bitmaps (*.bmp)"),
                              QStringLiteral("JPEG Image File (*.jpg *.jpeg)")};
    QFileDialog dialog(parent,
                       lang::textOr(QStringLiteral("SaveImageTitle_Dlg"), QStringLiteral("Save")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    const bool bmp = request.filterIndex == 1;
    dialog.selectNameFilter(filters[bmp ? 0 : 1]);
    dialog.setDefaultSuffix(bmp ? QStringLiteral("bmp") : QStringLiteral("jpg"));
    // The type chosen in the dialog decides the extension a bare name gets.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters](const QString& filter) {
                         dialog.setDefaultSuffix(filter == filters[0] ? QStringLiteral("bmp")
                                                                      : QStringLiteral("jpg"));
                     });
    dialog.setDirectory(request.folder);
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace library
