// What may be handed to the desktop to open, and how.

#include "platform/Desktop.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture swaps the desktop opener for one that records each URL and reports success, so no
// test reaches the real desktop.
struct DesktopTest : ::testing::Test {
    DesktopTest() {
        platform::setDesktopOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    // An empty function clears the recorder before the recorded vector goes away.
    ~DesktopTest() override { platform::setDesktopOpener({}); }
    std::vector<QUrl> opened;
};

TEST_F(DesktopTest, OnlyWebAddressesOpenAsWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://www.example.com/kq", true},
        {"http://example.com", true},
        {"  https://example.com  ", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://", false},
        {"", false},
        {"smb://server/share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::openWebAddress(QLatin1String(c.address)), c.opens) << c.address;
    // Three of the nine open: the two web addresses and the one padded with spaces; the rest never
    // reach the opener.
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(DesktopTest, LocalPathsOpenAsFileUrlsAndOnlyWhenTheyExist) {
    QTemporaryDir dir;
    // Spaces, a semicolon, $() and & would all act in a shell; the name must still arrive as one
    // local file URL.
    const QString odd = dir.filePath("a b;$(touch x)&.txt");
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(platform::openLocalPath(odd));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), odd) << "the name goes whole, never through a shell";
    // A missing path and an empty one both return false without calling the opener, so the count
    // stays at one.
    EXPECT_FALSE(platform::openLocalPath(dir.filePath("missing.txt")));
    EXPECT_FALSE(platform::openLocalPath(QString()));
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
