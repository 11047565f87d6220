#pragma once

// The "Measurement Info" window: the table of measured values with its
// sum, mean and deviation rows, the options (save the table with a
// measurement picture, the statistics rows, stay on top), the file format,
// and the measurement files of one folder, which it loads, opens and
// deletes. Created once at start and shown without being modal; rows
// arrive whether it is shown or not.

#include "measure/MeasureTable.h"
#include "measure/MeasureTableSink.h"

#include "lang/Retranslate.h"
#include "lang/SaveFailureNotice.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>
#include <span>

class QAction;
class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;

namespace measure {

class MeasureTableModel;

// The four choices the settings file keeps (DefData.MI_*).
struct MeasInfoOptions {
    bool withInfo = false;  // MI_ImaWithInfo: save the table with a measurement picture
    bool extraInfo = false; // MI_ExtraInfo: sum, mean and deviation rows
    bool onTop = false;     // MI_OnTop
    int format = 0;         // MI_OutputFmt: 0 ".txt", 1 ".xls", 2 ".xlsx"

    bool operator==(const MeasInfoOptions&) const = default;
};

class TMeasInfoForm final : public QDialog, public MeasureTableSink {
    Q_OBJECT
public:
    explicit TMeasInfoForm(MeasureTable& table, QWidget* parent = nullptr);
    ~TMeasInfoForm() override;

    MeasureTable& table() { return table_; }

    // --- what the program hands the window ---
    // Shows a picture loaded with a table in the main window; false when it
    // was not shown (the user kept an unsaved picture, say).
    using PictureShower = std::function<bool(const QImage& picture, const QString& path)>;
    void setPictureShower(PictureShower f) { showPicture_ = std::move(f); }
    // Clears the measurement drawing, which also empties the table. Without
    // one the table alone is emptied.
    void setClearFrame(std::function<void()> f) { clearFrame_ = std::move(f); }
    // Whether the drawing is in its overlap mode (no row deletion then).
    void setOverlapQuery(std::function<bool()> f) { overlapMode_ = std::move(f); }
    // The folder the gallery shows: the file list's folder when it has none.
    void setGalleryFolder(std::function<QString()> f) { galleryFolder_ = std::move(f); }

    // The settings into the controls, as at start: each runs its handler.
    void applyOptions(const MeasInfoOptions& options);
    MeasInfoOptions options() const;

    // --- MeasureTableSink ---
    void SetCurrentTableRow(int row) override { table_.SetCurrentTableRow(row); }
    void addMeasureRow(const MeasureRow& row) override { table_.addMeasureRow(row); }
    void ClearMeasureTable() override { table_.ClearMeasureTable(); }
    bool ConsumePendingClear() override { return table_.ConsumePendingClear(); }
    // Writes the table beside a saved measurement picture, in the chosen
    // format, when "Saving measure info" is on (true without doing anything
    // when it is off). A failure is shown and answered false.
    bool SaveMeasureInfo(const QString& pathWithoutExtension) override;

    // --- the window's own operations ---
    // Texts of the current language: captions, the header row, the list.
    void MeasureInfoDlg_InfoSet();
    // Reads a table file (any of the three formats, whatever its name) and
    // the picture saved with it. A file that cannot be read changes nothing.
    // The reading runs beside the window, which stays responsive: after a
    // moment it shows the progress with a Cancel, and a cancelled load
    // changes nothing either. False while another load runs.
    bool LoadMeasureInfo(const QString& path);
    bool loading() const { return loading_; }
    // Opens the file and its picture in the desktop's programs.
    bool OpenMeasureInfo(const QString& path);
    // Lists the measurement files of `folder` (or of the gallery's folder
    // when it is empty or gone) in the chosen format.
    void ListMeasureFiles(const QString& folder);
    QString fileListFolder() const { return fileListFolder_; }
    QStringList listedFiles() const;

    // Handlers, named after their controls.
    void MI_OutputFormatClick(int index);
    void MI_FL_LoadItemClick();
    void MI_FL_OpenItemClick();
    void MI_FL_DeleteItemClick();
    void MI_FL_DeleteAllItemClick();
    void MI_MT_DeleteItemClick();
    void MI_RefreshClick();
    void MI_CloseClick();
    // The popup menu's state for the selected row.
    void updateTableMenu();

    // Controls, named as the language pass and the tests find them.
    QTableView* MI_MeasTable = nullptr;
    QGroupBox* MI_FunctionOption = nullptr;
    QCheckBox* MI_WithInfoSelect = nullptr;
    QCheckBox* MI_ExtraInfoSelect = nullptr;
    QCheckBox* MI_StayOnTopSelect = nullptr;
    QGroupBox* MI_OutputFormat = nullptr;
    QRadioButton* formatButtons[3] = {};
    QTreeWidget* MI_FileListTable = nullptr;
    QPushButton* MI_Refresh = nullptr;
    QPushButton* MI_Close = nullptr;
    QMenu* PM_MeasureTable = nullptr;
    QAction* MI_MT_DeleteItem = nullptr;
    QMenu* PM_MeasureFileList = nullptr;
    QAction* MI_FL_LoadItem = nullptr;
    QAction* MI_FL_OpenItem = nullptr;
    QAction* MI_FL_DeleteItem = nullptr;
    QAction* MI_FL_DeleteAllItem = nullptr;

signals:
    // One of the four choices changed: store them.
    void optionsChanged(const measure::MeasInfoOptions& options);
    // A file was removed from the picture library's folders.
    void fileRemoved(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void bindTable();
    int formatIndex() const;
    void setFormatIndex(int index);
    void setStayOnTop(bool on);
    QString selectedFile() const;
    // Moves a table file and the picture saved with it to the trash; false
    // (and `why`) when the table file stayed.
    bool trashMeasureFile(const QString& path, QString* why);
    void showPictureOf(const QString& measureFile);
    std::optional<TableContent> readTableFileWaiting(const QString& path, QString* error);
    void showError(const char* key, const char* english, const QString& detail) const;
    void emitOptions();

    MeasureTable& table_;
    MeasureTableModel* model_ = nullptr;
    PictureShower showPicture_;
    std::function<void()> clearFrame_;
    std::function<bool()> overlapMode_;
    std::function<QString()> galleryFolder_;
    QString fileListFolder_;
    int appliedFormat_ = 0;
    int charset_ = 0;
    bool syncingSelection_ = false;
    bool loading_ = false;
    lang::SaveFailureNotice saveNotice_{"MeasureTableNotSaved_MsgBox"};
};

// The window's text table, for the language pass and its tests.
std::span<const lang::TextBinding> measInfoFormTexts();

} // namespace measure
