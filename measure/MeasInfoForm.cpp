/*
 * A non-modal window over a MeasureTable: a grid of the measured rows, option boxes, a choice of
 * output format and a list of saved table files in one folder. MeasureTableModel shows the table's
 * row 0 as the grid's header and its data rows one place up, and the form keeps the grid's
 * selection and the table's selected row in step behind the syncingSelection_ guard. Option
 * changes leave through optionsChanged. Saving writes the table in the chosen format, loading
 * reads it on a worker thread while a local event loop keeps the windows alive, and deleting moves
 * table files and their pictures to the trash. The callbacks clearFrame_, showPicture_,
 * galleryFolder_ and overlapMode_ are each checked before use.
 */
#include "measure/MeasInfoForm.h"

#include "measure/MeasureTableFiles.h"
#include "measure/PictureReader.h"

#include "camera/StillFiles.h"
#include "lang/LangTexts.h"
#include "platform/Desktop.h"
#include "platform/DiagnosticLog.h"
#include "platform/MessageBox.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace measure {

// The table's rows for the grid: row 0 is the grid's header, the data rows
// follow it.
class MeasureTableModel final : public QAbstractTableModel {
public:
    // Any rowsChanged from the table resets the whole model, so the grid rereads every cell and
    // header.
    MeasureTableModel(MeasureTable& table, QObject* parent)
        : QAbstractTableModel(parent), table_(table) {
        connect(&table_, &MeasureTable::rowsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    // Table row 0 is the header, so the grid shows rowCount - 1 rows; a table holding only its
    // header shows none.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : table_.rowCount() - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : table_.columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid())
            return {};
        // Grid row r reads table row r + 1. Tooltips get the same text, so a clipped cell can be
        // read whole.
        return table_.cell(index.column(), index.row() + 1);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return table_.cell(section, 0);
    }

private:
    MeasureTable& table_;
};

namespace {

// clang-format off
const lang::TextBinding kTexts[] = {
    {"", "MeasInfoForm->Caption", "windowTitle"},
    {"MI_FunctionOption", "MI_FunctionOption->Caption", "title"},
    {"MI_WithInfoSelect", "MI_WithInfoSelect->Caption", "text"},
    {"MI_ExtraInfoSelect", "MI_ExtraInfoSelect->Caption", "text"},
    {"MI_StayOnTopSelect", "MI_StayOnTopSelect->Caption", "text"},
    {"MI_OutputFormat", "MI_OutputFormat->Caption", "title"},
    {"MI_Refresh", "MI_Refresh->Caption", "text"},
    {"MI_Close", "MI_Close->Caption", "text"},
    {"MI_MT_DeleteItem", "MI_MT_DeleteItem->Caption", "text"},
    {"MI_FL_LoadItem", "MI_FL_LoadItem->Caption", "text"},
    {"MI_FL_OpenItem", "MI_FL_OpenItem->Caption", "text"},
    {"MI_FL_DeleteItem", "MI_FL_DeleteItem->Caption", "text"},
    {"MI_FL_DeleteAllItem", "MI_FL_DeleteAllItem->Caption", "text"},
};
// clang-format on

const char* const kHeaderKeys[] = {"MI_Number", "MI_Type", "MI_Info", "MI_Value", "MI_Unit"};
// The position of each caption is the format index used by the buttons, tableFormatExtension and
// TableFormat.
const char* const kFormatCaptions[] = {".txt", ".xls", ".xlsx"};
// The grid's column widths in device-independent pixels: the window system
// scales them by the screen's device-pixel ratio, as it does the window's
// 727 x 466. A text wider than its column is shown whole as a tooltip.
constexpr int kColumnWidths[] = {29, 167, 162, 103, 25};
// Each file-list item keeps its full path under this role in column 0; listedFiles and
// selectedFile read it back.
constexpr int kPathRole = Qt::UserRole;
// A load shows its progress once it takes longer than this, and is looked
// at this often.
constexpr int kLoadProgressDelayMs = 400;
constexpr int kLoadPollMs = 20;

} // namespace

std::span<const lang::TextBinding> measInfoFormTexts() {
    return kTexts;
}

// Controls must exist before bindTable gives the grid its model and before MeasureInfoDlg_InfoSet
// retranslates them.
TMeasInfoForm::TMeasInfoForm(MeasureTable& table, QWidget* parent)
    : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("MeasInfoForm"));
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    bindTable();
    MeasureInfoDlg_InfoSet();
    setFixedSize(727, 466);
}

TMeasInfoForm::~TMeasInfoForm() = default;

void TMeasInfoForm::buildControls() {
    auto named = [](QObject* o, const char* name) { o->setObjectName(QLatin1String(name)); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);

    MI_MeasTable = new QTableView(this);
    named(MI_MeasTable, "MI_MeasTable");
    MI_MeasTable->setFixedWidth(513);
    MI_MeasTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    MI_MeasTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MI_MeasTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MI_MeasTable->verticalHeader()->hide();
    // Rows are a fixed 18 pixels high.
    MI_MeasTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    MI_MeasTable->verticalHeader()->setDefaultSectionSize(18);
    MI_MeasTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The style's minimum would widen the 25-pixel Unit column.
    MI_MeasTable->horizontalHeader()->setMinimumSectionSize(
        *std::min_element(std::begin(kColumnWidths), std::end(kColumnWidths)));
    MI_MeasTable->horizontalHeader()->setHighlightSections(false);
    MI_MeasTable->setWordWrap(false);
    // The narrow Number and Unit columns: an 8-point font fits "[00]" in
    // 29 pixels, and a unit too long for 25 is cut rather than replaced by
    // an ellipsis (its tooltip has it whole).
    MI_MeasTable->setTextElideMode(Qt::ElideNone);
    QFont gridFont = MI_MeasTable->font();
    gridFont.setPointSize(8);
    MI_MeasTable->setFont(gridFont);
    MI_MeasTable->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(MI_MeasTable);

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 6, 0, 0);
    layout->addLayout(side);

    MI_FunctionOption = new QGroupBox(QStringLiteral("Function Option"), this);
    named(MI_FunctionOption, "MI_FunctionOption");
    auto* options = new QVBoxLayout(MI_FunctionOption);
    MI_WithInfoSelect = new QCheckBox(QStringLiteral("Saving measure info"), MI_FunctionOption);
    MI_ExtraInfoSelect = new QCheckBox(QStringLiteral("Extra info"), MI_FunctionOption);
    MI_StayOnTopSelect = new QCheckBox(QStringLiteral("Dialog stay on top"), MI_FunctionOption);
    named(MI_WithInfoSelect, "MI_WithInfoSelect");
    named(MI_ExtraInfoSelect, "MI_ExtraInfoSelect");
    named(MI_StayOnTopSelect, "MI_StayOnTopSelect");
    for (QCheckBox* box : {MI_WithInfoSelect, MI_ExtraInfoSelect, MI_StayOnTopSelect})
        options->addWidget(box);
    side->addWidget(MI_FunctionOption);

    MI_OutputFormat = new QGroupBox(QStringLiteral("Output Format"), this);
    named(MI_OutputFormat, "MI_OutputFormat");
    auto* formats = new QHBoxLayout(MI_OutputFormat);
    // Button ids are format indexes, so idClicked hands the index straight to
    // MI_OutputFormatClick.
    auto* formatGroup = new QButtonGroup(MI_OutputFormat);
    for (int i = 0; i < kTableFormatCount; ++i) {
        formatButtons[i] = new QRadioButton(QLatin1String(kFormatCaptions[i]), MI_OutputFormat);
        formatButtons[i]->setObjectName(QStringLiteral("MI_OutputFormat_%1").arg(i));
        formatGroup->addButton(formatButtons[i], i);
        formats->addWidget(formatButtons[i]);
    }
    // ".txt" is checked until stored options say otherwise.
    formatButtons[0]->setChecked(true);
    connect(formatGroup, &QButtonGroup::idClicked, this, &TMeasInfoForm::MI_OutputFormatClick);
    side->addWidget(MI_OutputFormat);

    MI_FileListTable = new QTreeWidget(this);
    named(MI_FileListTable, "MI_FileListTable");
    MI_FileListTable->setColumnCount(2);
    MI_FileListTable->setRootIsDecorated(false);
    MI_FileListTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MI_FileListTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    MI_FileListTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MI_FileListTable->setContextMenuPolicy(Qt::CustomContextMenu);
    MI_FileListTable->setUniformRowHeights(true);
    side->addWidget(MI_FileListTable, 1);

    auto* buttons = new QHBoxLayout;
    MI_Refresh = new QPushButton(QStringLiteral("Refresh"), this);
    MI_Close = new QPushButton(QStringLiteral("Close"), this);
    named(MI_Refresh, "MI_Refresh");
    named(MI_Close, "MI_Close");
    buttons->addWidget(MI_Refresh);
    buttons->addWidget(MI_Close);
    side->addLayout(buttons);

    PM_MeasureTable = new QMenu(this);
    named(PM_MeasureTable, "PM_MeasureTable");
    MI_MT_DeleteItem = PM_MeasureTable->addAction(QStringLiteral("Delete"));
    named(MI_MT_DeleteItem, "MI_MT_DeleteItem");

    PM_MeasureFileList = new QMenu(this);
    named(PM_MeasureFileList, "PM_MeasureFileList");
    MI_FL_LoadItem = PM_MeasureFileList->addAction(QStringLiteral("Load"));
    MI_FL_OpenItem = PM_MeasureFileList->addAction(QStringLiteral("Open"));
    MI_FL_DeleteItem = PM_MeasureFileList->addAction(QStringLiteral("Delete"));
    MI_FL_DeleteAllItem = PM_MeasureFileList->addAction(QStringLiteral("Delete All"));
    named(MI_FL_LoadItem, "MI_FL_LoadItem");
    named(MI_FL_OpenItem, "MI_FL_OpenItem");
    named(MI_FL_DeleteItem, "MI_FL_DeleteItem");
    named(MI_FL_DeleteAllItem, "MI_FL_DeleteAllItem");

    // The extra-info box changes only the table; the table answers through extraInfoShown and
    // extraInfoChosen, and the latter emits the options.
    connect(MI_WithInfoSelect, &QCheckBox::clicked, this, [this] { emitOptions(); });
    connect(MI_ExtraInfoSelect, &QCheckBox::clicked, this,
            [this](bool on) { table_.setExtraInfo(on); });
    // The window flag changes before the options are emitted, so listeners see the new state.
    connect(MI_StayOnTopSelect, &QCheckBox::clicked, this, [this](bool on) {
        setStayOnTop(on);
        emitOptions();
    });
    connect(MI_Refresh, &QPushButton::clicked, this, &TMeasInfoForm::MI_RefreshClick);
    connect(MI_Close, &QPushButton::clicked, this, &TMeasInfoForm::MI_CloseClick);
    connect(MI_MT_DeleteItem, &QAction::triggered, this, &TMeasInfoForm::MI_MT_DeleteItemClick);
    connect(MI_FL_LoadItem, &QAction::triggered, this, &TMeasInfoForm::MI_FL_LoadItemClick);
    connect(MI_FL_OpenItem, &QAction::triggered, this, &TMeasInfoForm::MI_FL_OpenItemClick);
    connect(MI_FL_DeleteItem, &QAction::triggered, this, &TMeasInfoForm::MI_FL_DeleteItemClick);
    connect(MI_FL_DeleteAllItem, &QAction::triggered, this,
            &TMeasInfoForm::MI_FL_DeleteAllItemClick);
    // A double click goes through selectedFile, like the Load menu entry.
    connect(MI_FileListTable, &QTreeWidget::itemDoubleClicked, this,
            [this] { MI_FL_LoadItemClick(); });
    // The Delete entry is enabled anew each time the menu opens.
    connect(MI_MeasTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updateTableMenu();
        PM_MeasureTable->popup(MI_MeasTable->viewport()->mapToGlobal(at));
    });
    // Load, Open and Delete need a selected file; Delete All needs any listed file.
    connect(MI_FileListTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const bool any = !MI_FileListTable->selectedItems().isEmpty();
        for (QAction* a : {MI_FL_LoadItem, MI_FL_OpenItem, MI_FL_DeleteItem})
            a->setEnabled(any);
        MI_FL_DeleteAllItem->setEnabled(MI_FileListTable->topLevelItemCount() > 0);
        PM_MeasureFileList->popup(MI_FileListTable->viewport()->mapToGlobal(at));
    });
}

void TMeasInfoForm::bindTable() {
    model_ = new MeasureTableModel(table_, this);
    MI_MeasTable->setModel(model_);
    for (int c = 0; c < kTableColumns; ++c)
        MI_MeasTable->setColumnWidth(c, kColumnWidths[c]);

    // A table row (1 and up, under the header) becomes grid row row - 1; 0 or less clears the
    // grid's selection.
    auto showSelected = [this](int row) {
        // Selecting a grid row fires currentRowChanged, whose handler would call table_.selectRow
        // again; the flag stops that echo in both directions.
        if (syncingSelection_)
            return;
        syncingSelection_ = true;
        if (row >= 1) {
            MI_MeasTable->selectRow(row - 1);
            MI_MeasTable->scrollTo(model_->index(row - 1, 0));
        } else {
            MI_MeasTable->clearSelection();
        }
        syncingSelection_ = false;
    };
    connect(&table_, &MeasureTable::rowSelected, this, showSelected);
    // A reset forgets the view's selection; the table's stays.
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this, showSelected] { showSelected(table_.selectedRow()); });
    connect(MI_MeasTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncingSelection_)
                    return;
                syncingSelection_ = true;
                // Grid row r becomes table row r + 1; with no current index -1 is sent.
                table_.selectRow(current.isValid() ? current.row() + 1 : -1);
                syncingSelection_ = false;
            });
    connect(&table_, &MeasureTable::extraInfoShown, this, [this](bool on, bool enabled) {
        // Signals of the box are blocked while the table's state is copied into it.
        const QSignalBlocker block(MI_ExtraInfoSelect);
        MI_ExtraInfoSelect->setChecked(on);
        MI_ExtraInfoSelect->setEnabled(enabled);
    });
    connect(&table_, &MeasureTable::extraInfoChosen, this, [this] { emitOptions(); });
    // A table that starts with rows in it (before the window existed).
    MI_ExtraInfoSelect->setChecked(table_.extraInfo());
    MI_ExtraInfoSelect->setEnabled(table_.extraInfoEnabled());
}

void TMeasInfoForm::MeasureInfoDlg_InfoSet() {
    // The table's font is the language's; its character set goes into the
    // files.
    const lang::LanguageFont font = lang::currentFont();
    // charset_ keeps its previous value when the language font has no valid charset; otherwise it
    // is clamped to 0..255.
    if (font.charsetValid)
        charset_ = std::clamp(font.charset, 0, 255);
    // Retranslate returns the bindings without a matching control; each is logged, not shown.
    const QStringList missing = lang::Retranslate(*this, kTexts);
    for (const QString& name : missing)
        platform::DiagnosticLog::append(QStringLiteral("Language pass: no control %1").arg(name));
    QStringList header;
    for (const char* key : kHeaderKeys)
        header << lang::textOr(QLatin1String(key));
    table_.setHeader(header);
    MI_FileListTable->setHeaderLabels({lang::textOr(QStringLiteral("MI_MeasFiles")),
                                       lang::textOr(QStringLiteral("MI_FilesPath"))});
    // Each file-list column gets half the widget's width less 4, but at least 40 pixels.
    const int half = std::max(40, (MI_FileListTable->width() - 4) / 2);
    MI_FileListTable->setColumnWidth(0, half);
    MI_FileListTable->setColumnWidth(1, half);
    // The format captions are file extensions and stay the same in every language.
    for (int i = 0; i < kTableFormatCount; ++i)
        formatButtons[i]->setText(QLatin1String(kFormatCaptions[i]));
}

// ---- options ----

int TMeasInfoForm::formatIndex() const {
    // The checked button's index; with none checked, 0.
    for (int i = 0; i < kTableFormatCount; ++i)
        if (formatButtons[i]->isChecked())
            return i;
    return 0;
}

void TMeasInfoForm::setFormatIndex(int index) {
    // Out-of-range indexes are clamped: -1 checks the first format, a too-large index the last.
    formatButtons[std::clamp(index, 0, kTableFormatCount - 1)]->setChecked(true);
}

void TMeasInfoForm::applyOptions(const MeasInfoOptions& o) {
    MI_WithInfoSelect->setChecked(o.withInfo);
    table_.setExtraInfo(o.extraInfo);
    MI_StayOnTopSelect->setChecked(o.onTop);
    setStayOnTop(o.onTop);
    // A stored index outside the list counts as ".txt".
    const int format = o.format >= 0 && o.format < kTableFormatCount ? o.format : 0;
    setFormatIndex(format);
    // Re-lists the files only when the format differs from appliedFormat_, and emits once;
    // emitOptions below emits again.
    MI_OutputFormatClick(format);
    emitOptions();
}

// The format reported is appliedFormat_, the last index MI_OutputFormatClick accepted, not the
// checked button.
MeasInfoOptions TMeasInfoForm::options() const {
    return {MI_WithInfoSelect->isChecked(), table_.extraInfo(), MI_StayOnTopSelect->isChecked(),
            appliedFormat_};
}

void TMeasInfoForm::emitOptions() {
    emit optionsChanged(options());
}

void TMeasInfoForm::setStayOnTop(bool on) {
    // Nothing happens when the flag already matches, so the window is not hidden and shown again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show(); // a changed flag hides the window
}

void TMeasInfoForm::MI_OutputFormatClick(int index) {
    if (index < 0 || index >= kTableFormatCount)
        index = 0;
    // The file list is filtered by format, so a new format re-lists the current folder.
    if (index != appliedFormat_) {
        appliedFormat_ = index;
        ListMeasureFiles(fileListFolder_);
    }
    emitOptions();
}

// ---- showing and closing ----

void TMeasInfoForm::showEvent(QShowEvent* event) {
    // Every showing retranslates and re-lists, so a changed language and files written while
    // hidden appear.
    MeasureInfoDlg_InfoSet();
    ListMeasureFiles(fileListFolder_);
    QDialog::showEvent(event);
}

void TMeasInfoForm::closeEvent(QCloseEvent* event) {
    // Closing by the title bar reports the options like the Close button does.
    emitOptions();
    QDialog::closeEvent(event);
}

void TMeasInfoForm::MI_CloseClick() {
    emitOptions();
    // The window is hidden, not destroyed; its table and options stay.
    hide();
}

void TMeasInfoForm::MI_RefreshClick() {
    ListMeasureFiles(fileListFolder_);
}

// ---- the table's popup menu ----

void TMeasInfoForm::updateTableMenu() {
    // Without an overlapMode_ callback, overlap counts as off.
    const bool overlap = overlapMode_ && overlapMode_();
    MI_MT_DeleteItem->setEnabled(table_.canDeleteMeasurement(table_.selectedRow(), overlap));
}

void TMeasInfoForm::MI_MT_DeleteItemClick() {
    // The state is worked out again, since the selection may have changed after the menu opened.
    updateTableMenu();
    if (!MI_MT_DeleteItem->isEnabled())
        return;
    table_.deleteMeasurement(table_.selectedRow());
}

// ---- saving, loading, opening ----

void TMeasInfoForm::showError(const char* key, const char* english, const QString& detail) const {
    // The English text is used when the language has no entry for the key; a detail goes on its
    // own line.
    QString text = lang::textOr(QLatin1String(key), QLatin1String(english));
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    platform::ShowMessageBox(text, lang::textOr(QStringLiteral("ErrorTitle_MsgBox")),
                             platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

bool TMeasInfoForm::SaveMeasureInfo(const QString& pathWithoutExtension) {
    // With saving off, this reports success and writes nothing.
    if (!MI_WithInfoSelect->isChecked())
        return true;
    // An empty header cell means the header was not set yet; InfoSet fills it before the rows are
    // taken for the file.
    for (int c = 0; c < kTableColumns; ++c)
        if (table_.cell(c, 0).isEmpty()) {
            MeasureInfoDlg_InfoSet();
            break;
        }
    const int format = formatIndex();
    // The extension comes from the checked button at the time of saving.
    const QString path = pathWithoutExtension + tableFormatExtension(format);
    TableContent content;
    content.charset = charset_;
    content.fontName = MI_MeasTable->font().family();
    content.rows = table_.rowsForFile();
    platform::FileError error;
    if (!writeTableFile(path, TableFormat(format), content, &error)) {
        // Asked for by the user's save: always shown.
        saveNotice_.failed(error, true);
        return false; // the drawing and its rows stay until they are saved
    }
    saveNotice_.succeeded();
    table_.setLastFileAction(FileAction::Saved);
    // The list moves to the folder that was saved into.
    ListMeasureFiles(QFileInfo(path).path());
    return true;
}

bool TMeasInfoForm::LoadMeasureInfo(const QString& path) {
    if (path.isEmpty())
        return false;
    if (loading_)
        return false; // one load at a time
    // Read first: a file that cannot be read leaves the drawing and the
    // table as they are.
    QString error;
    const std::optional<TableContent> content = readTableFileWaiting(path, &error);
    if (!content) {
        // A cancelled read returns without a message or a log entry.
        if (error == tableReadCancelled())
            return false; // the user's choice needs no message
        platform::DiagnosticLog::append(error);
        showError("MeasureTableNotLoaded_MsgBox", "The measurement table could not be read.",
                  error);
        return false;
    }
    // A number in row 1 means the table holds data: the frame's drawing is cleared first, then the
    // table.
    if (!table_.cell(ColNumber, 1).isEmpty()) {
        if (clearFrame_)
            clearFrame_();
        table_.ClearMeasureTable();
    }
    table_.setLastFileAction(FileAction::Loaded);
    charset_ = content->charset;
    // The file's font is used only when it is installed; otherwise the grid keeps its font.
    if (!content->fontName.isEmpty() && QFontDatabase::hasFamily(content->fontName)) {
        QFont font = MI_MeasTable->font();
        font.setFamilies({content->fontName});
        MI_MeasTable->setFont(font);
    }
    table_.setLoadedRows(content->rows);
    // A file without a header row gets the current language's.
    bool headerEmpty = true;
    // headerEmpty stays true only when every header cell is empty.
    for (int c = 0; c < table_.columnCount(); ++c)
        headerEmpty = headerEmpty && table_.cell(c, 0).isEmpty();
    if (headerEmpty)
        MeasureInfoDlg_InfoSet();
    // Widths are set again, but only for columns the table has and kColumnWidths covers.
    for (int c = 0; c < table_.columnCount() && c < kTableColumns; ++c)
        MI_MeasTable->setColumnWidth(c, kColumnWidths[c]);
    // A picture that fails to load is reported, but the load still returns true.
    showPictureOf(path);
    return true;
}

std::optional<TableContent> TMeasInfoForm::readTableFileWaiting(const QString& path,
                                                                QString* error) {
    // The reading runs on a thread of its own (the .xls reader waits there
    // for its child process); this thread keeps the windows alive, shows
    // how far it got once it takes a while, and lets the user give up.
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<int> percent{-1};
        std::optional<TableContent> content;
        QString error;
    };
    // Shared lives in a shared_ptr held by the worker's lambda and both callbacks, so it outlives
    // whichever side finishes last.
    auto shared = std::make_shared<Shared>();
    TableReadControl control;
    control.cancelled = [shared] { return shared->cancel.load(); };
    control.progress = [shared](int percent) { shared->percent = percent; };
    // Set before the thread starts: the event loop below can run another load request, which
    // LoadMeasureInfo then refuses.
    loading_ = true;
    std::thread reader([shared, control, path] {
        // content and error are written only by the worker; this thread reads them after join, and
        // done is atomic for the polling.
        shared->content = readTableFile(path, &shared->error, control);
        shared->done = true;
    });

    QProgressDialog progress(
        lang::textOr(QStringLiteral("MeasureTableLoading_Dlg"),
                     QStringLiteral("Reading the measurement table...")),
        lang::textOr(QStringLiteral("CancelBtn_Dlg"), QStringLiteral("Cancel")), 0, 0, this);
    progress.setObjectName(QStringLiteral("MI_LoadProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(kLoadProgressDelayMs);
    progress.setAutoReset(false);
    // Without these, reaching the maximum would reset or close the dialog before the reader is
    // done.
    progress.setAutoClose(false);
    connect(&progress, &QProgressDialog::canceled, this, [shared] { shared->cancel = true; });
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(kLoadPollMs);
    connect(&poll, &QTimer::timeout, &wait, [&] {
        // Cancel is also read from the dialog on each poll, in case the signal was missed.
        if (progress.wasCanceled())
            shared->cancel = true;
        if (shared->done) {
            wait.quit();
            return;
        }
        const int percent = shared->percent;
        // The first non-negative percent switches from the busy indicator to 0..100; until then
        // the value is held at 0.
        if (percent >= 0 && progress.maximum() == 0)
            progress.setRange(0, 100);
        progress.setValue(std::max(0, percent));
    });
    poll.start();
    progress.setValue(0); // starts the delay before the dialog shows
    // A reader that finished before this point needs no loop.
    if (!shared->done)
        wait.exec();
    poll.stop();
    // The program may be quitting: what is still read is not wanted.
    if (!shared->done)
        shared->cancel = true;
    // join waits until readTableFile returns; after a cancel that is when it notices the flag.
    reader.join();
    loading_ = false;
    progress.reset();
    // A read that was cancelled but still produced content is kept and returned.
    if (shared->cancel && !shared->content) {
        if (error)
            *error = tableReadCancelled();
        return std::nullopt;
    }
    if (error)
        *error = shared->error;
    return std::move(shared->content);
}

void TMeasInfoForm::showPictureOf(const QString& measureFile) {
    // An empty result means no picture belongs to the table, which is not reported.
    const QString picture = measurePictureToOpen(measureFile);
    if (picture.isEmpty())
        return; // no picture beside it is no error
    // The picture is outside input like the table: read with its size and
    // the decoder's memory bounded.
    QString why;
    const QImage image = readPictureFile(picture, &why);
    if (image.isNull()) {
        showError("MeasurePictureNotLoaded_MsgBox",
                  "The picture saved with the measurement table could not be loaded.",
                  picture + QStringLiteral(": ") + why);
        return;
    }
    // Without a showPicture_ callback the decoded picture is dropped.
    if (showPicture_)
        showPicture_(image, picture);
}

bool TMeasInfoForm::OpenMeasureInfo(const QString& path) {
    if (path.isEmpty())
        return false;
    // Handed to the desktop's program for the file; the table's rows are not changed.
    if (!platform::openLocalPath(path)) {
        showError("MeasureFileNotOpened_MsgBox",
                  "The desktop has no program that could open the file.", path);
        return false;
    }
    // The action is recorded even if the picture then fails to open.
    table_.setLastFileAction(FileAction::Opened);
    const QString picture = measurePictureToOpen(path);
    if (!picture.isEmpty() && !platform::openLocalPath(picture))
        showError("MeasureFileNotOpened_MsgBox",
                  "The desktop has no program that could open the file.", picture);
    return true;
}

// ---- the file list ----

void TMeasInfoForm::ListMeasureFiles(const QString& folder) {
    QString shown = folder;
    // An empty or missing folder falls back to the gallery folder, or to an empty path when there
    // is no callback.
    if (shown.isEmpty() || !QFileInfo(shown).isDir())
        shown = galleryFolder_ ? galleryFolder_() : QString();
    // Remembered for Refresh, showing and format changes.
    fileListFolder_ = shown;
    MI_FileListTable->clear();
    // Only files of the checked format are listed.
    for (const QString& file : listMeasureFiles(shown, formatIndex())) {
        auto* item = new QTreeWidgetItem(MI_FileListTable);
        item->setText(0, QFileInfo(file).fileName());
        item->setText(1, file);
        item->setData(0, kPathRole, file);
        item->setToolTip(0, file);
        item->setToolTip(1, file);
    }
    // The names matter most: their column takes what they need, within reason.
    const int half = std::max(40, (MI_FileListTable->viewport()->width() - 4) / 2);
    MI_FileListTable->resizeColumnToContents(0);
    // Column 0 fits its names plus 4, between half the viewport and the viewport less 40: a
    // 400-pixel viewport gives half 198 and a range of 198 to 360.
    MI_FileListTable->setColumnWidth(
        0, std::clamp(MI_FileListTable->columnWidth(0) + 4, half,
                      std::max(half, MI_FileListTable->viewport()->width() - 40)));
}

QStringList TMeasInfoForm::listedFiles() const {
    QStringList files;
    for (int i = 0; i < MI_FileListTable->topLevelItemCount(); ++i)
        files << MI_FileListTable->topLevelItem(i)->data(0, kPathRole).toString();
    return files;
}

QString TMeasInfoForm::selectedFile() const {
    // The first selected entry in list order, as the list shows them.
    for (int i = 0; i < MI_FileListTable->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = MI_FileListTable->topLevelItem(i);
        if (item->isSelected())
            return item->data(0, kPathRole).toString();
    }
    return {};
}

void TMeasInfoForm::MI_FL_LoadItemClick() {
    LoadMeasureInfo(selectedFile());
}

void TMeasInfoForm::MI_FL_OpenItemClick() {
    OpenMeasureInfo(selectedFile());
}

bool TMeasInfoForm::trashMeasureFile(const QString& path, QString* why) {
    // A table file already gone is skipped, but its picture is still looked for.
    if (QFileInfo::exists(path)) {
        // Only ever to the trash: when that fails the file stays, and the
        // user hears why; it is never deleted for good instead.
        const camera::FileResult moved = camera::removeStillFile(path, true);
        if (!moved) {
            *why = moved.message;
            return false;
        }
        // fileRemoved is emitted only for a file that was moved.
        emit fileRemoved(path);
    }
    // The picture is looked for from the table's path even when the table file did not exist.
    const QString picture = FindMeasureImageFile(path);
    if (!picture.isEmpty()) {
        const camera::FileResult moved = camera::removeStillFile(picture, true);
        if (!moved) {
            *why = moved.message;
            // When the picture cannot be moved the result is false, although the table file may
            // already be in the trash.
            return false;
        }
        emit fileRemoved(picture);
    }
    return true;
}

void TMeasInfoForm::MI_FL_DeleteItemClick() {
    const QString path = selectedFile();
    if (path.isEmpty())
        return;
    QString why;
    if (!trashMeasureFile(path, &why)) {
        platform::DiagnosticLog::append(why);
        showError("MeasureFileNotTrashed_MsgBox",
                  "The file could not be moved to the trash, so it was not deleted.", why);
    }
    // The list is rebuilt from the file's folder whether or not the move worked.
    ListMeasureFiles(QFileInfo(path).path());
}

void TMeasInfoForm::MI_FL_DeleteAllItemClick() {
    const QStringList files = listedFiles();
    if (files.isEmpty())
        return;
    QStringList failures;
    // Every listed file is tried; a failure does not stop the rest.
    for (const QString& path : files) {
        QString why;
        if (!trashMeasureFile(path, &why))
            failures << why;
    }
    if (!failures.isEmpty()) {
        for (const QString& why : failures)
            platform::DiagnosticLog::append(why);
        // At most five reasons go into the message and the rest as a count: eight failures show
        // five lines and "(+3)"; every reason is logged.
        constexpr int kShown = 5;
        QStringList shown = failures.mid(0, kShown);
        if (failures.size() > kShown)
            shown << QStringLiteral("(+%1)").arg(failures.size() - kShown);
        showError("MeasureFileNotTrashed_MsgBox",
                  "The file could not be moved to the trash, so it was not deleted.",
                  shown.join(u'\n'));
    }
    // The folder of the last listed file is listed again.
    ListMeasureFiles(QFileInfo(files.last()).path());
}

} // namespace measure
