/*
 * Drives two windows of the library without a user. The image viewer is tested through ShowViewer,
 * LoadViewer, its close guard and its actions. The about dialog's web button goes through a
 * replaceable desktop opener.
 */
#include "library/AboutKQDlg.h"
#include "library/ImageViewForm.h"

#include "platform/Desktop.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace library;

namespace {

// Windows built on QWidget need a QApplication. It is made once for the binary, with argc and argv
// static because Qt keeps references to them.
QApplication& app() {
    static int argc = 1;
    static char name[] = "library_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

QImage filled(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(30, 160, 90));
    return img;
}

} // namespace

TEST(ImageViewer, ShowsThePicturePixelForPixelInABoxFourPixelsLarger) {
    app();
    TImageViewForm viewer;
    viewer.ShowViewer(filled(320, 200));
    EXPECT_TRUE(viewer.viewerOpen());
    auto* box = viewer.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    auto* map = viewer.findChild<QLabel*>(QStringLiteral("ImageViewMap"));
    ASSERT_TRUE(box && map);
    // The scroll box is four pixels larger each way than the 320 by 200 picture, and the picture
    // is shown unscaled.
    EXPECT_EQ(box->size(), QSize(324, 204));
    EXPECT_EQ(map->size(), QSize(320, 200));
    EXPECT_EQ(map->pixmap().size(), QSize(320, 200));
    viewer.close();
    EXPECT_FALSE(viewer.viewerOpen());
}

// An empty view empties the viewer: it never goes on showing a still that
// was deleted.
TEST(ImageViewer, AnEmptyPictureEmptiesTheViewer) {
    app();
    TImageViewForm viewer;
    viewer.ShowViewer(filled(64, 48));
    viewer.LoadViewer(QImage());
    EXPECT_TRUE(viewer.shownPicture().isNull());
    auto* map = viewer.findChild<QLabel*>(QStringLiteral("ImageViewMap"));
    EXPECT_TRUE(map->pixmap().isNull());
    viewer.close();
}

TEST(ImageViewer, ReopeningReloadsTheSameWindowAndAMaximizedOneReturnsToNormal) {
    app();
    TImageViewForm viewer;
    int opened = 0;
    // Adds one only for each true emission, so a total of 1 means that showing a second picture in
    // the open viewer did not announce a new opening.
    QObject::connect(&viewer, &TImageViewForm::openChanged, [&](bool open) { opened += open; });
    viewer.ShowViewer(filled(64, 48));
    viewer.showMaximized();
    viewer.ShowViewer(filled(80, 60));
    EXPECT_FALSE(viewer.isMaximized());
    EXPECT_EQ(viewer.shownPicture().size(), QSize(80, 60));
    EXPECT_EQ(opened, 1);
    viewer.close();
}

TEST(ImageViewer, ACloseTheGuardRefusesKeepsItOpen) {
    app();
    TImageViewForm viewer;
    bool allow = false;
    // The guard is asked on each close; while it answers false, the Exit action leaves the window
    // shown.
    viewer.setCloseGuard([&] { return allow; });
    viewer.ShowViewer(filled(64, 48));
    viewer.item("Exit_Image")->trigger();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.viewerOpen());
    allow = true;
    viewer.item("Exit_Image")->trigger();
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_FALSE(viewer.viewerOpen());
    for (const char* name :
         {"Open_Image", "Save_Image", "Delete_Image", "Image_Process", "Print_Image"})
        EXPECT_NE(viewer.item(name), nullptr) << name;
}

// The web button opens only a web address, and only through the desktop.
TEST(AboutWindow, OpensOnlyAWebAddressThroughTheDesktop) {
    app();
    std::vector<QUrl> opened;
    // The opener is replaced so that it records each URL instead of starting a program. It is
    // reset at the end so later tests do not call this lambda and the local vector it captures.
    platform::setDesktopOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    TAboutKQDlg about;
    EXPECT_EQ(about.size(), QSize(300, 350));
    EXPECT_TRUE(about.WebSiteBtnClick());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "https");
    // None of these is an https web address, so each click must be refused and the record must
    // still hold only the first URL.
    for (const char* text : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm",
                             "www.example.com; rm -rf ~", "smb://host/share"}) {
        about.webSiteButton()->setText(QLatin1String(text));
        EXPECT_FALSE(about.WebSiteBtnClick()) << text;
    }
    EXPECT_EQ(opened.size(), 1u);
    platform::setDesktopOpener({});
    auto* version = about.findChild<QLabel*>(QStringLiteral("VersionInfo_Lab"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), "Version 2.510.0RAz");
}
