#pragma once

// TAboutKQDlg: the About window. A fixed 300 by 350 dialog over a picture
// of its own, with the version, the maker, the rights notice, a button with
// the maker's web address (opened in the browser, and only when it is an
// http or https address) and OK.

#include "lang/Retranslate.h"

#include <QDialog>

#include <span>

class QLabel;
class QPushButton;

namespace library {

inline constexpr const char* kProgramVersion = "2.510.0RAz";
inline constexpr const char* kMakerName = "Corvane Technology Co., Ltd.";
inline constexpr const char* kMakerWebAddress = "https://www.corvane-technology.com/";
inline constexpr const char* kRightsNotice =
    "Copyright (C) Corvane Technology. All rights reserved.";

std::span<const lang::TextBinding> aboutTexts();

class TAboutKQDlg final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutKQDlg(QWidget* parent = nullptr);

    // AboutDlg_InfoSet: the language's texts; on creation and every show.
    void AboutDlg_InfoSet();
    QPushButton* webSiteButton() const { return webSite_; }
    // WebSiteBtnClick: opens the button's text through the desktop, only
    // when it is a web address. False when nothing was opened.
    bool WebSiteBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* version_ = nullptr;
    QLabel* company_ = nullptr;
    QLabel* rights_ = nullptr;
    QPushButton* webSite_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace library
