/*
 * Builds the format and picture-control dialogs from what the backend reports. chooseFormat lists
 * each offered fourcc and size, preselects the current one and returns the pick; a chooser set
 * through setFormatChooser replaces the whole dialog. showSourceDialog reads each control's value
 * and picks a widget: a check box for booleans and automatic switches, a combo box for menus,
 * otherwise a slider with a value label. Each widget writes to the device as soon as it changes.
 */
#include "camera/CameraDialogs.h"

#include "camera/PictureControls.h"

#include "lang/Retranslate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <set>

namespace camera {

namespace {
// A function-local static, empty until setFormatChooser installs a chooser.
FormatChooser& chooserOverride() {
    static FormatChooser chooser;
    return chooser;
}
} // namespace

void setFormatChooser(FormatChooser chooser) {
    chooserOverride() = std::move(chooser);
}

// Reads the bytes low byte first, matching fourcc(), so kFourccYuyv gives "YUYV"; bytes outside
// printable ASCII 0x20..0x7E become '?'.
QString fourccText(uint32_t fourcc) {
    QString s;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    }
    return s;
}

std::optional<StreamFormat> chooseFormat(QWidget* parent, const std::vector<FormatOption>& offered,
                                         const StreamFormat& current) {
    if (chooserOverride())
        return chooserOverride()(offered, current);
    if (offered.empty())
        return std::nullopt;
    QDialog dialog(parent);
    // Centred over the main window, as any dialog with a parent is.
    dialog.setWindowTitle(
        lang::textOr(QStringLiteral("VideoFormatTitle_Dlg"), QStringLiteral("Video Format")));
    auto* layout = new QFormLayout(&dialog);
    auto* box = new QComboBox(&dialog);
    // Each item stores its index into `offered`, which is read back after exec. If several entries
    // match `current`, the last match stays selected; if none matches, the first item stays
    // selected.
    for (size_t i = 0; i < offered.size(); ++i) {
        const FormatOption& f = offered[i];
        box->addItem(
            QStringLiteral("%1  %2 x %3").arg(fourccText(f.fourcc)).arg(f.width).arg(f.height),
            int(i));
        if (f.fourcc == current.fourcc && f.width == current.width && f.height == current.height)
            box->setCurrentIndex(box->count() - 1);
    }
    layout->addRow(
        lang::textOr(QStringLiteral("VideoFormatOutput_Dlg"), QStringLiteral("Output format")),
        box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(lang::textOr(QStringLiteral("OKBtn_Dlg"), QStringLiteral("OK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(lang::textOr(QStringLiteral("CancelBtn_Dlg"), QStringLiteral("Cancel")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const FormatOption& f = offered[size_t(box->currentData().toInt())];
    // The dialog does not offer intervals: the first interval listed for this size wins, and the
    // current interval is kept only when the device lists none.
    StreamFormat out{f.fourcc, f.width, f.height, current.interval};
    if (!f.intervals.empty())
        out.interval = f.intervals.front();
    return out;
}

bool showSourceDialog(QWidget* parent, CameraBackend& backend) {
    const std::vector<ControlInfo> controls = backend.controls();
    if (controls.empty())
        return false;
    // Controls named as another control's automatic switch become check boxes even when they are
    // not boolean.
    std::set<uint32_t> switches;
    for (const ControlInfo& c : controls)
        if (c.autoId)
            switches.insert(c.autoId);
    QDialog dialog(parent);
    dialog.setWindowTitle(
        lang::textOr(QStringLiteral("VideoSourceTitle_Dlg"), QStringLiteral("Video Source")));
    auto* outer = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    for (const ControlInfo& c : controls) {
        int32_t value = c.defaultValue;
        // If the read fails, `value` keeps the default, so the widget shows the default rather
        // than the device's state.
        backend.getControl(c.id, value);
        if (c.isBoolean || switches.count(c.id)) {
            auto* check = new QCheckBox(&dialog);
            // An automatic switch uses autoSwitchOnValue and autoSwitchOffValue instead of 1 and
            // 0; a current value matching neither shows unchecked.
            const int32_t on = switches.count(c.id) ? autoSwitchOnValue(c.id) : 1;
            const int32_t off = switches.count(c.id) ? autoSwitchOffValue(c.id) : 0;
            check->setChecked(value == on);
            QObject::connect(
                check, &QCheckBox::toggled, &dialog,
                [&backend, id = c.id, on, off](bool v) { backend.setControl(id, v ? on : off); });
            form->addRow(c.name, check);
            continue;
        }
        if (!c.menu.empty()) {
            // A menu offers only its listed values; a slider would offer gaps.
            auto* box = new QComboBox(&dialog);
            for (const ControlMenuItem& item : c.menu) {
                box->addItem(item.name, item.value);
                if (item.value == value)
                    box->setCurrentIndex(box->count() - 1);
            }
            QObject::connect(box, &QComboBox::currentIndexChanged, &dialog,
                             [&backend, id = c.id, box](int index) {
                                 backend.setControl(id, box->itemData(index).toInt());
                             });
            form->addRow(c.name, box);
            continue;
        }
        auto* slider = new QSlider(Qt::Horizontal, &dialog);
        slider->setRange(c.minimum, c.maximum);
        slider->setSingleStep(std::max(1, c.step));
        slider->setValue(value);
        slider->setMinimumWidth(240);
        auto* label = new QLabel(QString::number(value), &dialog);
        QObject::connect(slider, &QSlider::valueChanged, &dialog,
                         [&backend, id = c.id, label](int v) {
                             backend.setControl(id, v);
                             label->setText(QString::number(v));
                         });
        auto* row = new QHBoxLayout;
        row->addWidget(slider);
        row->addWidget(label);
        form->addRow(c.name, row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)
        ->setText(lang::textOr(QStringLiteral("TCOM_Close"), QStringLiteral("Close")));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    outer->addWidget(buttons);
    // Changes were applied as they were made, so exec's result is ignored; true only means there
    // were controls to show.
    dialog.exec();
    return true;
}

} // namespace camera
