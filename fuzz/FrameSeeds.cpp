// Writes seed inputs for the camera-frame harness into the folder given as
// the only argument: small real JPEGs from turbojpeg in several subsamplings,
// one with its Huffman tables removed as many cameras send them, a truncated
// one, and YUYV frames with packed and padded lines.
#include "FrameFuzzInput.h"

#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds a packed RGB picture w by h: red rises left to right, green top to bottom, and blue
// alternates 200 and 40 in 8-pixel squares. The divisor is held at 1 for a one-pixel side, so it
// never divides by zero.
std::vector<uint8_t> picture(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = ((x / 8 + y / 8) & 1) ? 200 : 40;
        }
    return rgb;
}

// Returns an empty vector when the handle can't be made or compression fails; main treats an empty
// result as an error.
std::vector<uint8_t> encodeJpeg(int w, int h, int subsampling, int quality) {
    const std::vector<uint8_t> rgb = picture(w, h);
    tjhandle handle = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> out;
    if (handle && tjCompress2(handle, rgb.data(), w, w * 3, h, TJPF_RGB, &buf, &size, subsampling,
                              quality, 0) == 0)
        out.assign(buf, buf + size);
    tjFree(buf);
    if (handle)
        tjDestroy(handle);
    return out;
}

// Copies the SOI marker, then walks marker segments up to the scan start (0xDA), dropping each DHT
// segment (0xC4). A segment's length counts its own two length bytes, so the next marker sits at
// pos + 2 + len. A length running past the end stops the walk, and everything from pos on is
// copied unchanged.
std::vector<uint8_t> withoutHuffmanTables(const std::vector<uint8_t>& jpeg) {
    if (jpeg.size() < 4)
        return jpeg;
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const size_t len = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (pos + 2 + len > jpeg.size())
            break;
        if (jpeg[pos + 1] != 0xC4)
            out.insert(out.end(), jpeg.begin() + long(pos), jpeg.begin() + long(pos + 2 + len));
        pos += 2 + len;
    }
    out.insert(out.end(), jpeg.begin() + long(pos), jpeg.end());
    return out;
}

// Each line is the packed YUYV length (four bytes per pixel pair, rounded up) plus padding: for w
// 7 that is (7+1)/2*4 = 16 bytes. The i / stride term shifts the pattern from line to line.
std::vector<uint8_t> yuyvFrame(int w, int h, int padding) {
    const size_t stride = size_t(w + 1) / 2 * 4 + size_t(padding);
    std::vector<uint8_t> out(stride * size_t(h));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 37 + i / stride * 11);
    return out;
}

bool write(const std::string& dir, const char* name, uint8_t flags, int w, int h,
           uint8_t strideByte, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> input(fuzzframe::kHeaderSize);
    fuzzframe::writeHeader(input.data(), flags, w, h, strideByte);
    input.insert(input.end(), body.begin(), body.end());
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(input.data(), 1, input.size(), f) == input.size();
    // fclose runs even when fwrite fell short, and either failure makes the result false.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t> j422 = encodeJpeg(32, 24, TJSAMP_422, 85);
    const std::vector<uint8_t> j420 = encodeJpeg(17, 9, TJSAMP_420, 60);
    const std::vector<uint8_t> j444 = encodeJpeg(8, 8, TJSAMP_444, 95);
    const std::vector<uint8_t> grey = encodeJpeg(16, 16, TJSAMP_GRAY, 75);
    if (j422.empty() || j420.empty() || j444.empty() || grey.empty()) {
        std::fprintf(stderr, "turbojpeg could not encode the seed pictures\n");
        return 1;
    }
    // The first two thirds of the 4:2:2 JPEG, a frame that ends early.
    std::vector<uint8_t> truncated(j422.begin(), j422.begin() + long(j422.size() * 2 / 3));
    // Stride byte 128 sets the packed line length explicitly, and 131 sets the packed length plus
    // 3, matching the three padding bytes yuyvFrame(20, 5, 3) writes. The && chain stops at the
    // first failed write.
    bool ok = write(dir, "mjpg_422", 0, 32, 24, 0, j422) &&
              write(dir, "mjpg_422_no_dht", 0, 32, 24, 0, withoutHuffmanTables(j422)) &&
              write(dir, "mjpg_420_no_dht", 0, 17, 9, 0, withoutHuffmanTables(j420)) &&
              write(dir, "jpeg_444", fuzzframe::kJpegFourccFlag, 8, 8, 0, j444) &&
              write(dir, "mjpg_grey", 0, 16, 16, 0, grey) &&
              write(dir, "mjpg_truncated", 0, 32, 24, 0, truncated) &&
              write(dir, "yuyv_odd", fuzzframe::kYuyvFlag, 7, 3, 0, yuyvFrame(7, 3, 0)) &&
              write(dir, "yuyv_simd", fuzzframe::kYuyvFlag, 35, 4, 128, yuyvFrame(35, 4, 0)) &&
              write(dir, "yuyv_padded", fuzzframe::kYuyvFlag, 20, 5, 131, yuyvFrame(20, 5, 3));
    return ok ? 0 : 1;
}
