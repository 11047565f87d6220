// The frame checks the virtual machine tests rely on: if they let a damaged
// frame through, a broken backend would pass there unnoticed. These run on
// the build machine, without the machine image.

#include "EmulatedKq06.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kq06emu::checkYuyvFrame;
using Frame = std::vector<uint8_t>;

// Builds an intact frame of the given size. The default 32 x 8 gives 32 * 8 * 2 = 512 bytes: the
// 16-byte header plus 496 pattern bytes.
Frame yuyvFrame(uint32_t counter, int width = 32, int height = 8) {
    Frame f(size_t(width) * size_t(height) * 2);
    kq06emu::fillYuyvFrame(f.data(), f.size(), width, height, counter);
    return f;
}

// Both calls share one `why`; a successful check never writes to it, so only the returned counter
// is compared.
TEST(EmulatedKq06Pattern, YuyvCheckReadsTheCounterOfAnIntactFrame) {
    std::string why;
    EXPECT_EQ(checkYuyvFrame(yuyvFrame(0), 32, 8, why), 0u);
    EXPECT_EQ(checkYuyvFrame(yuyvFrame(4711), 32, 8, why), 4711u);
}

// Each row damages a fresh frame with counter 7 in its own way. Every row is checked against the
// expected 32 x 8 size and must be refused with a non-empty reason.
TEST(EmulatedKq06Pattern, YuyvCheckRejectsDamagedFrames) {
    struct Row {
        const char* damage;
        std::function<Frame()> make;
    };
    // The last row's 16 x 16 frame is also 512 bytes, so it passes the size test; only the
    // header's width and height fields reject it.
    const Row rows[] = {
        {"one byte changed",
         [] {
             Frame f = yuyvFrame(7);
             // Byte 300 lies past the 16-byte header, so only the pattern loop can catch the
             // flipped bit.
             f[300] ^= 0x01;
             return f;
         }},
        {"cut short",
         [] {
             Frame f = yuyvFrame(7);
             // At 510 bytes the frame fails the exact-size test before any content is read.
             f.resize(f.size() - 2);
             return f;
         }},
        {"whole buffer past the frame",
         [] {
             Frame f = yuyvFrame(7);
             // The frame's own 512 bytes are intact, but the check wants exactly width * height *
             // 2 bytes, not a larger buffer holding them.
             f.resize(f.size() + 64, 0);
             return f;
         }},
        {"shifted by one byte",
         [] {
             Frame f = yuyvFrame(7);
             // Inserting at offset 20 and dropping the last byte keeps the length at 512 and
             // leaves the header untouched. Only the pattern comparison, from byte 20 on, can
             // tell.
             f.insert(f.begin() + 20, 0x00);
             f.pop_back();
             return f;
         }},
        {"second half from the next frame",
         [] {
             Frame f = yuyvFrame(7);
             const Frame next = yuyvFrame(8);
             // Copies bytes 256 to 511 of frame 8 over frame 7. The header still says 7, and the
             // pattern depends on the counter, so the check fails from byte 256.
             std::copy(next.begin() + long(next.size() / 2), next.end(),
                       f.begin() + long(f.size() / 2));
             return f;
         }},
        {"header for another size", [] { return yuyvFrame(7, 16, 16); }},
    };
    for (const Row& row : rows) {
        std::string why;
        // The check's own size and header tests must be enough to catch the
        // header-for-another-size row.
        EXPECT_FALSE(checkYuyvFrame(row.make(), 32, 8, why)) << row.damage;
        EXPECT_FALSE(why.empty()) << row.damage;
    }
}

TEST(EmulatedKq06Pattern, MjpegStampDeclaresTheExactLengthAcrossDigitChanges) {
    // A minimal JPEG shape: SOI, some body, EOI.
    Frame jpeg = {0xFF, 0xD8};
    // With SOI and EOI the picture is 9972 bytes. Counter 0 then totals 9972 + 4 + 19 text bytes +
    // 4 digits = 9999. Counter 9 adds nine spaces and needs a five-digit total, 10009.
    jpeg.resize(9970, 0x55); // totals cross from 9999 to 10000+ as the padding grows
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    for (uint32_t counter : {0u, 9u, 10u, 22u, 99u, 100u, 999u, 1000u, 123456u}) {
        const Frame f = kq06emu::makeMjpegFrame(jpeg, counter);
        const auto stamp = kq06emu::readMjpegStamp(f);
        ASSERT_TRUE(stamp) << counter;
        EXPECT_EQ(stamp->counter, counter);
        // The declared length must cover the whole frame, including the inserted segment and the
        // digits of the length itself.
        EXPECT_EQ(stamp->declaredBytes, f.size()) << counter;
        // The comment segment goes in right after SOI, so the picture's EOI stays the last byte.
        EXPECT_EQ(f.back(), 0xD9);
    }
}

TEST(EmulatedKq06Pattern, MjpegStampIsNotReadFromOtherData) {
    // The frame starts with SOI, but the next marker is FF DB rather than the comment marker FF
    // FE, so no stamp is read.
    const Frame noComment = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00};
    EXPECT_FALSE(kq06emu::readMjpegStamp(noComment));
    // Declares a 0x40-byte segment but holds only two text bytes. The test 4 + 64 > 8 refuses it
    // before any comment is copied.
    const Frame truncated = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x40, 'K', 'Q'};
    EXPECT_FALSE(kq06emu::readMjpegStamp(truncated));
    // An empty frame fails the six-byte minimum.
    EXPECT_FALSE(kq06emu::readMjpegStamp(Frame{}));
}

} // namespace
