/*
 * Tests FrameDecoder and the free conversion functions it uses. MJPEG frames are made with
 * TurboJPEG from a synthetic picture, then checked against that picture, against the same frame
 * without Huffman tables, against damaged variants and against TurboJPEG's own scaled decode. YUYV
 * paths are checked against a floating-point BT.601 limited-range reference, both per pixel and
 * averaged over boxes. reducedDecodeSize is covered by a table of frame and view sizes.
 */
#include "camera/FrameDecoder.h"

#include <QImage>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace camera;

namespace {

// A small picture with enough structure that a wrong Huffman table or a
// swapped channel shows up as a large difference.
QImage testPicture(int w, int h) {
    // Red rises with x and green with y, while blue alternates 200 and 40 in 8-pixel squares; w
    // and h must exceed 1 for the divisions. Example: with w 64, x 63 gives red 255.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 255 / (w - 1));
            row[3 * x + 1] = uint8_t(y * 255 / (h - 1));
            row[3 * x + 2] = ((x / 8 + y / 8) & 1) ? 200 : 40;
        }
    }
    return img;
}

std::vector<uint8_t> encodeJpeg(const QImage& img, int quality = 90) {
    // Encodes with 4:2:2 subsampling at the given quality; an empty result means compression
    // failed, and the buffer is freed either way.
    tjhandle h = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(h, img.constBits(), img.width(), int(img.bytesPerLine()),
                               img.height(), TJPF_RGB, &buf, &size, TJSAMP_422, quality, 0);
    std::vector<uint8_t> out;
    if (rc == 0)
        out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(h);
    return out;
}

// Removes every DHT segment, as cameras that rely on the standard tables send them.
std::vector<uint8_t> stripHuffmanTables(const std::vector<uint8_t>& jpeg) {
    // Keeps the first two bytes (SOI), then walks marker segments until the start of scan (0xDA)
    // or a byte that is not 0xFF. It drops each DHT (0xC4) and copies everything else, the scan
    // included, as it is.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        // The big-endian length counts itself but not the marker, so a segment spans 2 + len
        // bytes: 0x00 0x1F gives 31 and a 33-byte segment.
        const size_t len = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (jpeg[pos + 1] != 0xC4)
            out.insert(out.end(), jpeg.begin() + pos, jpeg.begin() + pos + 2 + len);
        pos += 2 + len;
    }
    out.insert(out.end(), jpeg.begin() + pos, jpeg.end());
    return out;
}

bool containsDht(const std::vector<uint8_t>& jpeg) {
    // Looks at every byte pair in the file, scan data included.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4)
            return true;
    return false;
}

// Width and height are the frame's own claims, not derived from the bytes, so a test can make them
// disagree.
RawFrame mjpgFrame(const std::vector<uint8_t>& bytes, int w, int h) {
    RawFrame f;
    f.fourcc = kFourccMjpg;
    f.width = w;
    f.height = h;
    f.bytes = bytes;
    return f;
}

double meanAbsDifference(const QImage& a, const QImage& b) {
    // Mean of per-byte differences over the RGB888 rows; b must be at least as large as a.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (a.width() * 3.0 * a.height());
}

} // namespace

TEST(FrameDecoderMjpeg, DecodesToTheEncodedPicture) {
    const QImage src = testPicture(64, 48);
    const auto jpeg = encodeJpeg(src);
    FrameDecoder decoder;
    QImage out;
    ASSERT_TRUE(decoder.decode(mjpgFrame(jpeg, 64, 48), out));
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(out.size(), src.size());
    // 6.0 on the 0..255 scale leaves room for JPEG loss at quality 90.
    EXPECT_LT(meanAbsDifference(src, out), 6.0);
}

TEST(FrameDecoderMjpeg, FrameWithoutHuffmanTablesDecodesLikeTheFullFrame) {
    const QImage src = testPicture(64, 48);
    const auto full = encodeJpeg(src);
    const auto bare = stripHuffmanTables(full);
    ASSERT_TRUE(containsDht(full));
    ASSERT_FALSE(containsDht(bare));
    FrameDecoder decoder;
    QImage fromFull, fromBare;
    ASSERT_TRUE(decoder.decode(mjpgFrame(full, 64, 48), fromFull));
    // Detaches the first result so the next decode cannot change what is compared, whether or not
    // the decoder reuses pixel memory.
    fromFull = fromFull.copy();
    ASSERT_TRUE(decoder.decode(mjpgFrame(bare, 64, 48), fromBare));
    // Exact equality, not a tolerance: the bare frame must decode bit for bit like the full one.
    EXPECT_EQ(fromBare, fromFull);
}

TEST(FrameDecoderMjpeg, DamagedFramesAreRejectedAndTheLastGoodPictureKept) {
    const QImage src = testPicture(64, 48);
    const auto good = encodeJpeg(src);
    // Keeps the first 60% of the bytes.
    auto truncated = std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 6 / 10);
    auto bareTruncated = stripHuffmanTables(truncated);
    auto headerOnly = std::vector<uint8_t>(good.begin(), good.begin() + 20);
    auto notJpeg = std::vector<uint8_t>(200, 0x55);
    auto scribbled = good;
    // Runs from the middle up to the final two bytes, so the end marker stays intact.
    for (size_t i = scribbled.size() / 2; i < scribbled.size() - 2; ++i)
        scribbled[i] = 0xFF; // markers where entropy data should be
    const std::vector<uint8_t> empty;

    struct Case {
        const char* what;
        // References to the vectors above, which outlive the loop.
        const std::vector<uint8_t>& bytes;
        int w, h;
    } cases[] = {
        {"truncated", truncated, 64, 48},
        {"truncated without tables", bareTruncated, 64, 48},
        {"header only", headerOnly, 64, 48},
        {"not a JPEG", notJpeg, 64, 48},
        {"scribbled scan", scribbled, 64, 48},
        {"empty", empty, 64, 48},
        {"size disagrees with the format", good, 640, 480},
    };
    FrameDecoder decoder;
    QImage out;
    // Decoding the good frame first sets the picture that each failing case must leave untouched.
    ASSERT_TRUE(decoder.decode(mjpgFrame(good, 64, 48), out));
    const QImage lastGood = out.copy();
    for (const Case& c : cases) {
        EXPECT_FALSE(decoder.decode(mjpgFrame(c.bytes, c.w, c.h), out)) << c.what;
        EXPECT_EQ(out, lastGood) << c.what;
    }
}

TEST(FrameDecoderMjpeg, PaddingBeforeTheEndMarkerStillShowsTheFrame) {
    // Some cameras fill the end of the scan with zero bytes: the decoder
    // warns, yet the picture is complete.
    const auto good = encodeJpeg(testPicture(64, 48));
    auto padded = good;
    // 64 zero bytes go just before the final two, the end-of-image marker.
    padded.insert(padded.end() - 2, 64, uint8_t(0));
    FrameDecoder decoder;
    QImage fromGood, fromPadded;
    ASSERT_TRUE(decoder.decode(mjpgFrame(good, 64, 48), fromGood));
    fromGood = fromGood.copy();
    ASSERT_TRUE(decoder.decode(mjpgFrame(padded, 64, 48), fromPadded));
    EXPECT_EQ(fromPadded, fromGood);
}

TEST(FrameDecoder, PictureHandedOutEarlierIsNeverOverwritten) {
    const auto first = encodeJpeg(testPicture(32, 16));
    QImage other = testPicture(32, 16);
    other.invertPixels();
    const auto second = encodeJpeg(other);
    FrameDecoder decoder;
    QImage out;
    ASSERT_TRUE(decoder.decode(mjpgFrame(first, 32, 16), out));
    const QImage shown = out; // shares pixels, like a frame handed to the view
    const QImage shownCopy = out.copy();
    // Two further decodes, so neither the next decode nor the one after may write into pixels
    // shared with shown.
    ASSERT_TRUE(decoder.decode(mjpgFrame(second, 32, 16), out));
    ASSERT_TRUE(decoder.decode(mjpgFrame(second, 32, 16), out));
    EXPECT_EQ(shown, shownCopy);
    // The inverted picture shows that out really was replaced.
    EXPECT_NE(out, shownCopy);
}

TEST(FrameDecoder, UnknownFourccIsRejected) {
    std::vector<uint8_t> bytes(64 * 48 * 3);
    RawFrame f;
    f.fourcc = fourcc('R', 'G', 'B', '3');
    f.width = 64;
    f.height = 48;
    f.bytes = bytes;
    FrameDecoder decoder;
    QImage out;
    // Failure on an unhandled fourcc leaves out null, not blank.
    EXPECT_FALSE(decoder.decode(f, out));
    EXPECT_TRUE(out.isNull());
}

// Reference BT.601 limited-range conversion in floating point.
static void referenceRgb(int y, int u, int v, int rgb[3]) {
    // Example: y 16 with neutral chroma (128) gives c 0, which is black; y 235 gives 1.164383 ×
    // 219 ≈ 255, which is white. Each result is clamped to 0..255 before rounding.
    const double c = 1.164383 * (y - 16), d = u - 128, e = v - 128;
    const double r = c + 1.596027 * e, g = c - 0.391762 * d - 0.812968 * e, b = c + 2.017232 * d;
    for (int i = 0; const double x : {r, g, b})
        rgb[i++] = int(std::lround(std::clamp(x, 0.0, 255.0)));
}

TEST(YuyvToRgb, MatchesTheBt601LimitedRangeFormula) {
    // Rows with -1 take their expected colour from the reference. The others also fix the exact
    // colour, so each pixel must be within 2 of the row and within 1 of the reference.
    struct Case {
        const char* what;
        int y, u, v;
        int r, g, b; // expected, within 1
    } cases[] = {
        {"black", 16, 128, 128, 0, 0, 0},
        {"white", 235, 128, 128, 255, 255, 255},
        {"below black clamps", 0, 128, 128, 0, 0, 0},
        {"above white clamps", 255, 128, 128, 255, 255, 255},
        {"red", 81, 90, 240, 255, 0, 0},
        {"green", 145, 54, 34, 0, 255, 0},
        {"blue", 41, 240, 110, 0, 0, 255},
        {"extreme chroma clamps", 128, 255, 0, -1, -1, -1},
        {"mid grey", 126, 128, 128, -1, -1, -1},
    };
    // 35 pixels: two 16-pixel blocks, one pair and a lone last pixel, so
    // every way through the conversion meets every case.
    constexpr int w = 35;
    for (const Case& c : cases) {
        std::vector<uint8_t> src;
        // (w + 1) / 2 pairs: 18 pairs, 72 bytes, for 35 pixels, with the last pair's second luma
        // unused.
        for (int p = 0; p < (w + 1) / 2; ++p)
            src.insert(src.end(), {uint8_t(c.y), uint8_t(c.u), uint8_t(c.y), uint8_t(c.v)});
        std::vector<uint8_t> dst(w * 3);
        // The destination stride is exactly w * 3, one row.
        yuyvToRgb24(src.data(), int(src.size()), dst.data(), w * 3, w, 1);
        int ref[3];
        referenceRgb(c.y, c.u, c.v, ref);
        const int expected[3] = {c.r, c.g, c.b};
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const int want = expected[ch] >= 0 ? expected[ch] : ref[ch];
                EXPECT_NEAR(dst[3 * x + ch], want, 2)
                    << c.what << " pixel " << x << " channel " << ch;
                EXPECT_NEAR(dst[3 * x + ch], ref[ch], 1)
                    << c.what << " pixel " << x << " channel " << ch;
            }
    }
}

TEST(YuyvToRgb, EveryPixelOfAWideRowKeepsItsOwnLumaAndPairChroma) {
    // Distinct luma per pixel and chroma per pair, so a shuffled or shifted
    // pixel anywhere in the row shows.
    constexpr int w = 53;
    std::vector<uint8_t> src;
    // Pair p has lumas 20 + 8p and 24 + 8p, U 60 + 5p and V 200 - 5p; for the last pair, p 26,
    // these are 228, 232, 190 and 70, all within a byte.
    for (int p = 0; p < (w + 1) / 2; ++p)
        src.insert(src.end(), {uint8_t(20 + 8 * p), uint8_t(60 + 5 * p), uint8_t(24 + 8 * p),
                               uint8_t(200 - 5 * p)});
    std::vector<uint8_t> dst(w * 3, 0);
    yuyvToRgb24(src.data(), int(src.size()), dst.data(), w * 3, w, 1);
    for (int x = 0; x < w; ++x) {
        const int p = x / 2;
        int ref[3];
        // Pixel x takes luma from byte 0 or 2 of pair x / 2 by its parity, and U and V from bytes
        // 1 and 3.
        referenceRgb(src[size_t(4 * p + (x & 1) * 2)], src[size_t(4 * p + 1)],
                     src[size_t(4 * p + 3)], ref);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(dst[size_t(3 * x + ch)], ref[ch], 1) << "pixel " << x << " channel " << ch;
    }
}

TEST(YuyvToRgb, PairsShareChromaButKeepTheirOwnLuma) {
    const uint8_t src[4] = {16, 128, 235, 128};
    uint8_t dst[6];
    // Neutral chroma: luma 16 alone must give black and 235 alone white.
    yuyvToRgb24(src, 4, dst, 6, 2, 1);
    EXPECT_EQ((std::vector<int>{dst[0], dst[1], dst[2]}), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ((std::vector<int>{dst[3], dst[4], dst[5]}), (std::vector<int>{255, 255, 255}));
}

TEST(FrameDecoderYuyv, HonoursStrideAndOddWidth) {
    // 3 x 2 picture: each row padded to 12 bytes; the padding is poison.
    const int w = 3, h = 2, stride = 12;
    std::vector<uint8_t> bytes(stride * h, 0xEE);
    // Three pixels need two pairs, 8 bytes; the second pair's unused luma and the 4 padding bytes
    // are 0xEE, so reading them would show. Luma 126 gives 1.164383 × 110 ≈ 128, the grey
    // expected.
    const uint8_t rows[2][8] = {{16, 128, 235, 128, 126, 128, 0xEE, 128},
                                {235, 128, 16, 128, 235, 128, 0xEE, 128}};
    for (int y = 0; y < h; ++y)
        std::copy(rows[y], rows[y] + 8, bytes.begin() + y * stride);
    RawFrame f;
    f.fourcc = kFourccYuyv;
    f.width = w;
    f.height = h;
    f.bytesPerLine = stride;
    f.bytes = bytes;
    FrameDecoder decoder;
    QImage out;
    ASSERT_TRUE(decoder.decode(f, out));
    ASSERT_EQ(out.size(), QSize(3, 2));
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(2, 0), qRgb(128, 128, 128));
    EXPECT_EQ(out.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(2, 1), qRgb(255, 255, 255));
}

TEST(FrameDecoderYuyv, ShortOrBadlyShapedBuffersAreRejected) {
    // 640x480 YUYV at 2 bytes per pixel: 1280 bytes a row, 614400 in all.
    std::vector<uint8_t> bytes(640 * 2 * 480, 128);
    // Each case breaks one demand: height rows of stride bytes present, a stride of at least 2 ×
    // width bytes, and positive dimensions.
    struct Case {
        const char* what;
        int w, h, stride;
        size_t size;
    } cases[] = {
        {"one byte short", 640, 480, 1280, bytes.size() - 1},
        {"stride smaller than a row", 640, 480, 1000, bytes.size()},
        {"zero width", 0, 480, 1280, bytes.size()},
        {"negative height", 640, -1, 1280, bytes.size()},
        {"empty", 640, 480, 1280, 0},
    };
    FrameDecoder decoder;
    for (const Case& c : cases) {
        RawFrame f;
        f.fourcc = kFourccYuyv;
        f.width = c.w;
        f.height = c.h;
        f.bytesPerLine = c.stride;
        f.bytes = std::span<const uint8_t>(bytes.data(), c.size);
        QImage out;
        EXPECT_FALSE(decoder.decode(f, out)) << c.what;
    }
    RawFrame exact;
    exact.fourcc = kFourccYuyv;
    exact.width = 640;
    exact.height = 480;
    exact.bytesPerLine = 1280;
    exact.bytes = bytes;
    QImage out;
    // The exact size is accepted, so the short case fails by a single byte.
    EXPECT_TRUE(decoder.decode(exact, out));
}

TEST(ReducedDecodeSize, SmallestCheapSizeThatStillCoversTheView) {
    const uint32_t jpeg = fourcc('J', 'P', 'E', 'G');
    // For MJPEG the expected size is the smallest of full, 1/2, 1/4 or 1/8 of the frame, rounded
    // up, that covers the view in both dimensions: 1601x1201 at an eighth gives 201x151, enough
    // for 150x150. YUYV gets the view size whatever its shape, except that a view as wide as the
    // frame gives the full frame and a tiny view grows: 10x10 becomes 21x16, boxes of about 123 ×
    // 122 source pixels.
    struct Case {
        const char* what;
        uint32_t code;
        QSize frame, view, expected;
    } cases[] = {
        {"MJPEG Normal view: a quarter", kFourccMjpg, {1600, 1200}, {400, 300}, {400, 300}},
        {"MJPEG one pixel more: a half", kFourccMjpg, {1600, 1200}, {401, 300}, {800, 600}},
        {"MJPEG small view: an eighth", kFourccMjpg, {1600, 1200}, {200, 150}, {200, 150}},
        {"MJPEG eighths round up", kFourccMjpg, {1601, 1201}, {150, 150}, {201, 151}},
        {"MJPEG height decides", kFourccMjpg, {1600, 1200}, {100, 300}, {400, 300}},
        {"MJPEG view over half: full", kFourccMjpg, {1600, 1200}, {801, 600}, {1600, 1200}},
        {"MJPEG as large as the picture", kFourccMjpg, {640, 480}, {640, 480}, {640, 480}},
        {"JPEG fourcc too", jpeg, {1600, 1200}, {400, 300}, {400, 300}},
        {"YUYV straight into the view", kFourccYuyv, {2592, 1944}, {400, 300}, {400, 300}},
        {"YUYV keeps the view's shape", kFourccYuyv, {1280, 720}, {400, 300}, {400, 300}},
        {"YUYV as wide as the picture: full", kFourccYuyv, {640, 480}, {640, 100}, {640, 480}},
        {"YUYV boxes stay small", kFourccYuyv, {2592, 1944}, {10, 10}, {21, 16}},
        {"unknown view: full", kFourccMjpg, {1600, 1200}, {}, {1600, 1200}},
        {"unknown format: full", fourcc('N', 'V', '1', '2'), {640, 480}, {100, 100}, {640, 480}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reducedDecodeSize(c.code, c.frame, c.view), c.expected) << c.what;
}

TEST(FrameDecoderReduced, MjpegDecodesThroughTheDctScaleAsTheLibraryDoes) {
    const QImage img = testPicture(160, 96);
    const std::vector<uint8_t> full = encodeJpeg(img);
    const std::vector<uint8_t> bare = stripHuffmanTables(full);
    // TurboJPEG's own scaled decode of the full frame is the reference; each size is 1/2, 1/4 or
    // 1/8 of 160x96.
    tjhandle h = tjInitDecompress();
    for (const QSize size : {QSize(80, 48), QSize(40, 24), QSize(20, 12)}) {
        SCOPED_TRACE(size.width());
        std::vector<uint8_t> expected(size_t(size.width()) * 4 * size_t(size.height()));
        // BGRA bytes match QImage::Format_RGB32 in memory on a little-endian host, so rows can be
        // compared with memcmp.
        ASSERT_EQ(tjDecompress2(h, full.data(), full.size(), expected.data(), size.width(),
                                size.width() * 4, size.height(), TJPF_BGRA, 0),
                  0);
        // The full frame and the one without tables must both give exactly these pixels.
        for (const auto* bytes : {&full, &bare}) {
            FrameDecoder decoder;
            QImage out;
            std::vector<uint8_t> kept;
            ASSERT_TRUE(decoder.decodeReduced(mjpgFrame(*bytes, 160, 96), size, out, &kept));
            ASSERT_EQ(out.size(), size);
            ASSERT_EQ(out.format(), QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                EXPECT_EQ(std::memcmp(out.constScanLine(y), expected.data() + y * size.width() * 4,
                                      size_t(size.width()) * 4),
                          0)
                    << "row " << y;
            EXPECT_EQ(kept, *bytes); // the frame as the camera sent it
        }
    }
    tjDestroy(h);
    // Sizes the DCT cannot give are refused rather than half-filled.
    FrameDecoder decoder;
    QImage out;
    EXPECT_FALSE(decoder.decodeReduced(mjpgFrame(full, 160, 96), QSize(50, 30), out));
    // An empty size and a truncated frame fail too; out was never filled on this decoder, so it
    // stays null.
    EXPECT_FALSE(decoder.decodeReduced(mjpgFrame(full, 160, 96), QSize(), out));
    std::vector<uint8_t> truncated(full.begin(), full.begin() + ptrdiff_t(full.size() / 2));
    EXPECT_FALSE(decoder.decodeReduced(mjpgFrame(truncated, 160, 96), QSize(40, 24), out));
    EXPECT_TRUE(out.isNull());
}

namespace {

// One output pixel of a YUYV frame reduced to outW x outH, averaged in
// doubles: luma per pixel, each pixel's chroma that of its pair.
void referenceAverage(const std::vector<uint8_t>& src, int stride, int w, int h, int outW, int outH,
                      int ox, int oy, int rgb[3]) {
    // Box edges come from integer division: w 75 and outW 16 put ox 0 over columns 0..3 and ox 1
    // over 4..8, boxes of 4 and 5 pixels. int64_t keeps the products from overflowing.
    const int x0 = int(int64_t(ox) * w / outW), x1 = int(int64_t(ox + 1) * w / outW);
    const int y0 = int(int64_t(oy) * h / outH), y1 = int(int64_t(oy + 1) * h / outH);
    double y = 0, u = 0, v = 0;
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c) {
            const uint8_t* pair = src.data() + size_t(r) * size_t(stride) + size_t(c / 2) * 4;
            y += pair[(c & 1) * 2];
            u += pair[1];
            v += pair[3];
        }
    const double n = double(x1 - x0) * (y1 - y0);
    // Y, U and V are averaged separately and the rounded averages converted once, rather than
    // averaging RGB.
    referenceRgb(int(std::lround(y / n)), int(std::lround(u / n)), int(std::lround(v / n)), rgb);
}

} // namespace

TEST(YuyvReduced, EveryOutputPixelIsTheAverageOfItsBox) {
    struct Case {
        const char* what;
        int w, h, pad, outW, outH;
    } cases[] = {
        {"whole boxes", 64, 48, 0, 16, 12},
        {"boxes of two widths, odd width, padded rows", 75, 41, 12, 16, 9},
        {"box starting on the second pixel of a pair", 21, 5, 0, 6, 5},
        {"one to one", 35, 3, 4, 35, 3},
        {"a single pixel", 33, 17, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows hold whole pairs: w 75 gives 38 pairs, 152 bytes, plus 12 bytes of padding for a
        // stride of 164.
        const int rowBytes = (c.w + 1) / 2 * 4, stride = rowBytes + c.pad;
        std::vector<uint8_t> src(size_t(stride) * size_t(c.h));
        // A fixed-seed linear congruential generator gives the same bytes on every run.
        uint32_t seed = 12345;
        for (uint8_t& b : src) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        QImage out(c.outW, c.outH, QImage::Format_RGB32);
        // copy receives the source rows packed without padding, checked after the pixels.
        std::vector<uint8_t> copy(size_t(rowBytes) * size_t(c.h));
        ASSERT_TRUE(yuyvToRgb32Reduced(src.data(), stride, c.w, c.h, out.bits(),
                                       int(out.bytesPerLine()), c.outW, c.outH, copy.data()));
        for (int oy = 0; oy < c.outH; ++oy)
            for (int ox = 0; ox < c.outW; ++ox) {
                int ref[3];
                referenceAverage(src, stride, c.w, c.h, c.outW, c.outH, ox, oy, ref);
                const QRgb p = out.pixel(ox, oy);
                // Opaque output, with each channel within 2 of the reference.
                EXPECT_EQ(qAlpha(p), 255);
                EXPECT_NEAR(qRed(p), ref[0], 2) << ox << "," << oy;
                EXPECT_NEAR(qGreen(p), ref[1], 2) << ox << "," << oy;
                EXPECT_NEAR(qBlue(p), ref[2], 2) << ox << "," << oy;
            }
        for (int y = 0; y < c.h; ++y)
            EXPECT_EQ(std::memcmp(copy.data() + size_t(y) * size_t(rowBytes),
                                  src.data() + size_t(y) * size_t(stride), size_t(rowBytes)),
                      0)
                << "kept row " << y;
    }
}

TEST(YuyvReduced, RefusesToEnlargeOrToAverageHugeBoxes) {
    std::vector<uint8_t> src(size_t(300) * 2 * 10, 128);
    QImage out(400, 20, QImage::Format_RGB32);
    // 300x10 source with a 600-byte stride: a 301-wide output would enlarge it.
    EXPECT_FALSE(
        yuyvToRgb32Reduced(src.data(), 600, 300, 10, out.bits(), int(out.bytesPerLine()), 301, 10));
    EXPECT_FALSE(yuyvToRgb32Reduced(src.data(), 600, 300, 10, out.bits(), int(out.bytesPerLine()),
                                    2, 10)); // 150 pixels wide
    // Zero width is refused.
    EXPECT_FALSE(
        yuyvToRgb32Reduced(src.data(), 600, 300, 10, out.bits(), int(out.bytesPerLine()), 0, 10));
    // Three columns give 100x10 boxes, which are accepted; the optional copy pointer is left out
    // here.
    EXPECT_TRUE(
        yuyvToRgb32Reduced(src.data(), 600, 300, 10, out.bits(), int(out.bytesPerLine()), 3, 1));
}
