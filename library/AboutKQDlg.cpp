/*
 * Builds the About dialog by hand: fixed-geometry labels and buttons over a background drawn in
 * paintEvent. The window title and the OK caption come from the language table in aboutTexts. They
 * are applied in the constructor and again on every show, so a language change made between
 * showings appears the next time the dialog opens. The version, maker and rights labels and the
 * web button's caption come from constants, not from the table.
 */
#include "library/AboutKQDlg.h"

#include "platform/Desktop.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace library {

std::span<const lang::TextBinding> aboutTexts() {
    // An empty object name binds the dialog itself, so its windowTitle takes AboutTitle_Dlg.
    static const lang::TextBinding table[] = {
        {"", "AboutTitle_Dlg", "windowTitle"},
        {"OKBtn", "OKBtn_Dlg", "text"},
    };
    return table;
}

namespace {

// Each label spans the full 300-pixel width and is 16 pixels high at `top`, with centred text; the
// translucent background lets the painted picture show through.
QLabel* makeLabel(QWidget* parent, const char* name, int top, int pointSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(0, top, 300, 16);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x90, 0xEE, 0x90)); // light green
    label->setPalette(p);
    QFont f = label->font();
    f.setPointSize(pointSize);
    label->setFont(f);
    return label;
}

} // namespace

TAboutKQDlg::TAboutKQDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutKQDlg"));
    setFixedSize(300, 350);
    version_ = makeLabel(this, "VersionInfo_Lab", 238, 9);
    company_ = makeLabel(this, "CorporationInfo_Lab", 262, 9);
    rights_ = makeLabel(this, "CopyRightInfo_Lab", 286, 8);
    version_->setText(QStringLiteral("Version ") + QLatin1String(kProgramVersion));
    company_->setText(QLatin1String(kMakerName));
    rights_->setText(QLatin1String(kRightsNotice));

    webSite_ = new QPushButton(QLatin1String(kMakerWebAddress), this);
    webSite_->setObjectName(QStringLiteral("WebSiteBtn"));
    webSite_->setGeometry(24, 312, 185, 25);
    webSite_->setCursor(Qt::PointingHandCursor);
    // With auto-default off, Enter goes to OK, the default button, not to the web address.
    webSite_->setAutoDefault(false);
    QFont f = webSite_->font();
    f.setPointSize(9);
    webSite_->setFont(f);
    connect(webSite_, &QPushButton::clicked, this, [this] { WebSiteBtnClick(); });

    // "OK" stays as the caption when OKBtn_Dlg is missing from both the current and the English
    // file.
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setGeometry(228, 312, 53, 25);
    ok_->setCursor(Qt::PointingHandCursor);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    AboutDlg_InfoSet();
}

void TAboutKQDlg::AboutDlg_InfoSet() {
    lang::Retranslate(*this, aboutTexts());
}

bool TAboutKQDlg::WebSiteBtnClick() {
    return platform::openWebAddress(webSite_->text());
}

void TAboutKQDlg::showEvent(QShowEvent* event) {
    AboutDlg_InfoSet();
    QDialog::showEvent(event);
}

void TAboutKQDlg::paintEvent(QPaintEvent*) {
    // The background: a dark field with a lens drawn in light lines.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x10, 0x30, 0x48));
    g.setColorAt(1, QColor(0x02, 0x0A, 0x14));
    p.fillRect(rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0xC0, 0xE0), 2));
    const QPointF centre(150, 110);
    // Radii 30, 50, 70 and 90 give four rings around the same centre.
    for (int r = 30; r <= 90; r += 20)
        p.drawEllipse(centre, r, r);
    p.setPen(QPen(QColor(0x90, 0xEE, 0x90), 1));
    p.drawLine(QPointF(150, 10), QPointF(150, 210));
    p.drawLine(QPointF(50, 110), QPointF(250, 110));
    QFont f = font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xE0, 0xF0, 0xFF));
    p.drawText(QRect(0, 196, 300, 30), Qt::AlignCenter, QStringLiteral("KQ12-CAM Viewer"));
}

} // namespace library
