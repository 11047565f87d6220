// The EDID reader against blocks laid out as monitors send them (made here
// field by field from the VESA layout, with their checksums), and against
// short, damaged and random bytes; and the scan of the kernel's display
// connectors on a folder laid out like /sys/class/drm.
#include "platform/Edid.h"
#include "platform/MonitorInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using platform::EdidInfo;
using platform::parseEdid;

namespace {

using Bytes = std::vector<uint8_t>;

// One 18-byte detailed timing descriptor.
struct Timing {
    int pixelClock10kHz;
    int hActive, hBlank, vActive, vBlank;
    int hSyncOffset, hSyncWidth, vSyncOffset, vSyncWidth;
    int widthMm, heightMm;
};

void putTiming(uint8_t* d, const Timing& t) {
    d[0] = uint8_t(t.pixelClock10kHz & 0xFF);
    d[1] = uint8_t(t.pixelClock10kHz >> 8);
    d[2] = uint8_t(t.hActive & 0xFF);
    d[3] = uint8_t(t.hBlank & 0xFF);
    d[4] = uint8_t(((t.hActive >> 8) << 4) | (t.hBlank >> 8));
    d[5] = uint8_t(t.vActive & 0xFF);
    d[6] = uint8_t(t.vBlank & 0xFF);
    d[7] = uint8_t(((t.vActive >> 8) << 4) | (t.vBlank >> 8));
    d[8] = uint8_t(t.hSyncOffset & 0xFF);
    d[9] = uint8_t(t.hSyncWidth & 0xFF);
    d[10] = uint8_t(((t.vSyncOffset & 0xF) << 4) | (t.vSyncWidth & 0xF));
    d[11] = uint8_t(((t.hSyncOffset >> 8) << 6) | ((t.hSyncWidth >> 8) << 4) |
                    ((t.vSyncOffset >> 4) << 2) | (t.vSyncWidth >> 4));
    d[12] = uint8_t(t.widthMm & 0xFF);
    d[13] = uint8_t(t.heightMm & 0xFF);
    d[14] = uint8_t(((t.widthMm >> 8) << 4) | (t.heightMm >> 8));
    d[15] = 0; // no border
    d[16] = 0;
    d[17] = 0x1E; // digital separate sync, both polarities positive
}

// A display descriptor (pixel clock 0): name, serial text or range limits.
void putText(uint8_t* d, uint8_t tag, const char* text) {
    std::fill(d, d + 18, 0);
    d[3] = tag;
    int i = 0;
    for (; text[i] && i < 13; ++i)
        d[5 + i] = uint8_t(text[i]);
    if (i < 13)
        d[5 + i++] = 0x0A;
    for (; i < 13; ++i)
        d[5 + i] = 0x20;
}

void sealBlock(uint8_t* block) {
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += block[i];
    block[127] = uint8_t((256 - sum % 256) % 256);
}

struct Monitor {
    const char* maker; // three letters
    uint16_t product;
    uint8_t version, revision;
    uint8_t maxWidthCm, maxHeightCm;
    std::optional<Timing> preferred; // first descriptor; otherwise a name there
    const char* name;
    int extensions = 0;
};

// A base block as a monitor of the day sends it, plus a CTA-861 extension
// block per extension.
Bytes edidOf(const Monitor& m) {
    Bytes b(128 * size_t(1 + m.extensions), 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), b.begin());
    const unsigned id = (unsigned(m.maker[0] - 'A' + 1) << 10) |
                        (unsigned(m.maker[1] - 'A' + 1) << 5) | unsigned(m.maker[2] - 'A' + 1);
    b[8] = uint8_t(id >> 8);
    b[9] = uint8_t(id & 0xFF);
    b[10] = uint8_t(m.product & 0xFF);
    b[11] = uint8_t(m.product >> 8);
    b[12] = 0x4C, b[13] = 0x39, b[14] = 0x30, b[15] = 0x33; // serial
    b[16] = 23;                                             // week
    b[17] = 2019 - 1990;                                    // year
    b[18] = m.version;
    b[19] = m.revision;
    b[20] = 0xA5; // digital, 8 bits per colour, DisplayPort
    b[21] = m.maxWidthCm;
    b[22] = m.maxHeightCm;
    b[23] = 120; // gamma 2.2
    b[24] = 0x3A;
    const uint8_t chroma[] = {0xE2, 0x85, 0xA5, 0x55, 0x4F, 0x9F, 0x27, 0x0E, 0x50, 0x54};
    std::copy(std::begin(chroma), std::end(chroma), b.begin() + 25);
    b[35] = 0x21, b[36] = 0x08, b[37] = 0x00; // 640x480@60, 800x600@60, 1024x768@60
    for (int i = 38; i < 54; i += 2)
        b[size_t(i)] = 0x01, b[size_t(i + 1)] = 0x01; // standard timings unused
    b[38] = 0xD1, b[39] = 0xC0;                       // 1920x1080@60
    if (m.preferred)
        putTiming(&b[54], *m.preferred);
    else
        putText(&b[54], 0xFC, m.name);
    putText(&b[72], 0xFF, "4CL9033R");
    // Range limits: 56-76 Hz vertical, 30-83 kHz horizontal, 170 MHz.
    std::fill(&b[90], &b[108], 0);
    b[93] = 0xFD, b[95] = 56, b[96] = 76, b[97] = 30, b[98] = 83, b[99] = 17;
    if (m.preferred)
        putText(&b[108], 0xFC, m.name);
    else
        putText(&b[108], 0x10, "");
    b[126] = uint8_t(m.extensions);
    sealBlock(b.data());
    for (int e = 1; e <= m.extensions; ++e) {
        uint8_t* x = &b[size_t(128 * e)];
        x[0] = 0x02; // CTA-861
        x[1] = 0x03;
        x[2] = 0x04; // no data blocks, descriptors from byte 4
        x[3] = 0xF0;
        // A 1280x720 timing with its own (other) size in the extension,
        // which must not count.
        putTiming(x + 4, {7425, 1280, 370, 720, 30, 110, 40, 5, 5, 1600, 900});
        sealBlock(x);
    }
    return b;
}

const Timing k1080At531 = {14850, 1920, 280, 1080, 45, 88, 44, 4, 5, 531, 299};
const Timing k1440At597 = {24150, 2560, 160, 1440, 41, 48, 32, 3, 5, 597, 336};
const Timing k1080At476 = {14850, 1920, 280, 1080, 45, 88, 44, 4, 5, 476, 268};
const Timing kPanel = {13850, 1920, 160, 1080, 31, 48, 32, 3, 6, 344, 194};
// A panel whose detailed timing carries no size.
const Timing kPanelNoSize = {13850, 1920, 160, 1080, 31, 48, 32, 3, 6, 0, 0};

std::optional<EdidInfo> parse(const Bytes& b) {
    return parseEdid({b.data(), b.size()});
}

struct EdidCase {
    const char* name;
    Monitor monitor;
    const char* maker;
    int maxW, maxH, detailedW, detailedH;
    float widthCm;
};

class RealWorldEdid : public ::testing::TestWithParam<EdidCase> {};

} // namespace

TEST_P(RealWorldEdid, SizeAndMaker) {
    const EdidCase& c = GetParam();
    const Bytes bytes = edidOf(c.monitor);
    ASSERT_EQ(bytes.size(), 128u * size_t(1 + c.monitor.extensions));
    const auto info = parse(bytes);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->manufacturer, QLatin1String(c.maker)) << c.name;
    EXPECT_EQ(info->productCode, c.monitor.product) << c.name;
    EXPECT_EQ(info->maxWidthCm, c.maxW) << c.name;
    EXPECT_EQ(info->maxHeightCm, c.maxH) << c.name;
    EXPECT_EQ(info->detailedWidthMm, c.detailedW) << c.name;
    EXPECT_EQ(info->detailedHeightMm, c.detailedH) << c.name;
    EXPECT_FLOAT_EQ(info->widthCm(), c.widthCm) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Monitors, RealWorldEdid,
                         ::testing::Values(
                             // 24-inch 1920x1080 office monitor, EDID 1.3, one block.
                             EdidCase{"office 24",
                                      {"DEL", 0xA0C3, 1, 3, 53, 30, k1080At531, "DELL P2419H"},
                                      "DEL",
                                      53,
                                      30,
                                      531,
                                      299,
                                      53.1f},
                             // 27-inch 2560x1440 with an HDMI extension block: 256 bytes.
                             EdidCase{"wqhd 27 with extension",
                                      {"GSM", 0x5B7F, 1, 3, 60, 34, k1440At597, "LG QHD", 1},
                                      "GSM",
                                      60,
                                      34,
                                      597,
                                      336,
                                      59.7f},
                             // The 476 mm monitor: 47.599998 cm as a float.
                             EdidCase{"21.5 inch",
                                      {"SAM", 0x0D33, 1, 3, 48, 27, k1080At476, "S22F350"},
                                      "SAM",
                                      48,
                                      27,
                                      476,
                                      268,
                                      static_cast<float>(476 * 0.1L)},
                             // Laptop panel, EDID 1.4.
                             EdidCase{"laptop panel",
                                      {"BOE", 0x0747, 1, 4, 34, 19, kPanel, "NV156FHM"},
                                      "BOE",
                                      34,
                                      19,
                                      344,
                                      194,
                                      34.4f},
                             // Its timing without a size: the maximum image size decides.
                             EdidCase{"panel without detailed size",
                                      {"AUO", 0x203D, 1, 4, 34, 19, kPanelNoSize, "B156HAN"},
                                      "AUO",
                                      34,
                                      19,
                                      0,
                                      0,
                                      34.0f},
                             // Projector: no size anywhere, a name where the timing would be.
                             EdidCase{"projector",
                                      {"EPS", 0x0870, 1, 3, 0, 0, std::nullopt, "EPSON PJ"},
                                      "EPS",
                                      0,
                                      0,
                                      0,
                                      0,
                                      0.0f},
                             // EDID 1.4 aspect ratio in place of a size (16:9 landscape).
                             EdidCase{"aspect ratio only",
                                      {"ACR", 0x0412, 1, 4, 0x4F, 0, kPanelNoSize, "Acer"},
                                      "ACR",
                                      0,
                                      0,
                                      0,
                                      0,
                                      0.0f}),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(Edid, ShortOrDamagedBlocksAreNotDetected) {
    const Bytes good = edidOf({"DEL", 0xA0C3, 1, 3, 53, 30, k1080At531, "DELL P2419H"});
    ASSERT_TRUE(parse(good));
    // Too short, down to nothing.
    for (size_t n : {size_t(127), size_t(64), size_t(8), size_t(1), size_t(0)}) {
        const Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(parse(cut)) << n << " bytes";
    }
    // A damaged header.
    for (int i = 0; i < 8; ++i) {
        Bytes b = good;
        b[size_t(i)] ^= 0x40;
        sealBlock(b.data()); // even with a checksum that fits
        EXPECT_FALSE(parse(b)) << "header byte " << i;
    }
    // One flipped bit anywhere else breaks the checksum.
    for (size_t i : {size_t(21), size_t(66), size_t(68), size_t(100), size_t(127)}) {
        Bytes b = good;
        b[i] ^= 0x01;
        EXPECT_FALSE(parse(b)) << "byte " << i;
    }
    // A damaged extension block does not matter: only the base block is read.
    Bytes withExtension = edidOf({"GSM", 0x5B7F, 1, 3, 60, 34, k1440At597, "LG QHD", 1});
    withExtension[200] ^= 0xFF;
    ASSERT_TRUE(parse(withExtension));
    EXPECT_EQ(parse(withExtension)->detailedWidthMm, 597);
    // A base block followed by a cut extension still reads.
    withExtension.resize(150);
    EXPECT_TRUE(parse(withExtension));
}

TEST(Edid, RandomBytesNeverPassForAMonitor) {
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        Bytes b(size_t(round % 300), 0);
        for (auto& v : b)
            v = uint8_t(byte(rng));
        // Random bytes with a real header and a fitting checksum parse into
        // some monitor: sizes stay within what the fields can hold.
        if (round % 2 == 0 && b.size() >= 128) {
            const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            std::copy(std::begin(header), std::end(header), b.begin());
            sealBlock(b.data());
            const auto info = parse(b);
            ASSERT_TRUE(info);
            EXPECT_LE(info->detailedWidthMm, 4095);
            EXPECT_LE(info->maxWidthCm, 255);
            EXPECT_GE(info->widthCm(), 0.0f);
            continue;
        }
        EXPECT_FALSE(parse(b)) << "round " << round;
    }
}

namespace {

// A folder laid out like /sys/class/drm.
struct DrmFolder {
    QTemporaryDir dir;
    void connector(const QString& name, const Bytes& edid) {
        QDir().mkpath(dir.filePath(name));
        QFile f(dir.filePath(name + "/edid"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(edid.data()), qint64(edid.size()));
    }
};

} // namespace

TEST(MonitorInfo, ConnectedMonitorsInConnectorOrder) {
    DrmFolder drm;
    QDir().mkpath(drm.dir.filePath("card0"));      // the card: no EDID
    drm.connector("card0-DP-1", {});               // nothing plugged in
    drm.connector("card0-DP-2", Bytes(128, 0x5A)); // garbage
    drm.connector("card0-HDMI-A-1", edidOf({"SAM", 0x0D33, 1, 3, 48, 27, k1080At476, "S22F350"}));
    drm.connector("card0-eDP-1", edidOf({"BOE", 0x0747, 1, 4, 34, 19, kPanel, "NV156FHM"}));
    const auto monitors = platform::readDrmMonitors(drm.dir.path());
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].connector, QStringLiteral("card0-HDMI-A-1"));
    EXPECT_EQ(monitors[1].connector, QStringLiteral("card0-eDP-1"));
    EXPECT_FLOAT_EQ(platform::firstMonitorWidthCm(monitors), static_cast<float>(476 * 0.1L));
    EXPECT_FLOAT_EQ(platform::detectMonitorWidthCm(drm.dir.path()), static_cast<float>(476 * 0.1L));
}

TEST(MonitorInfo, AProjectorFirstLeavesTheWidthToTheNextMonitor) {
    DrmFolder drm;
    drm.connector("card0-HDMI-A-1", edidOf({"EPS", 0x0870, 1, 3, 0, 0, std::nullopt, "EPSON"}));
    drm.connector("card1-DP-3", edidOf({"DEL", 0xA0C3, 1, 3, 53, 30, k1080At531, "DELL"}));
    EXPECT_FLOAT_EQ(platform::firstMonitorWidthCm(platform::readDrmMonitors(drm.dir.path())),
                    53.1f);
}

TEST(MonitorInfo, AnOversizedFileIsReadOnlyAsFarAsAnEdidReaches) {
    DrmFolder drm;
    Bytes big = edidOf({"DEL", 0xA0C3, 1, 3, 53, 30, k1080At531, "DELL"});
    big.resize(1 << 20, 0xEE);
    drm.connector("card0-DP-1", big);
    const auto monitors = platform::readDrmMonitors(drm.dir.path());
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].edid.detailedWidthMm, 531);
}

TEST(MonitorInfo, NoFolderNoMonitors) {
    EXPECT_TRUE(platform::readDrmMonitors(QStringLiteral("/nonexistent/drm")).empty());
    EXPECT_EQ(platform::firstMonitorWidthCm({}), 0.0f);
}
