#include "platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Where the program looks for its data, in a build tree and once installed.
TEST(Paths, DataBesideTheExecutableOrInstalledUnderShare) {
    QTemporaryDir root;
    const QString build = root.filePath("build/bin");
    const QString prefix = root.filePath("usr");
    ASSERT_TRUE(QDir().mkpath(build + "/Lang"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/share/kq/Lang"));
    const QString bare = root.filePath("bare/bin");
    ASSERT_TRUE(QDir().mkpath(bare));

    EXPECT_EQ(platform::assetDirFor(build), build);
    EXPECT_EQ(platform::assetDirFor(prefix + "/bin"), QDir::cleanPath(prefix + "/share/kq"));
    // Nothing anywhere: the executable's folder, so messages name a sensible place.
    EXPECT_EQ(platform::assetDirFor(bare), bare);
}

TEST(Paths, UserDataFollowsXdgDataHome) {
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
    EXPECT_EQ(platform::userDataDir(), root.path() + "/Corvane Technology/KQ12-CAM/");
    // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_TRUE(platform::userDataDir().endsWith("/.local/share/Corvane Technology/KQ12-CAM/"));
    qunsetenv("XDG_DATA_HOME");
}
