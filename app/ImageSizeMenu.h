#pragma once

// The captions of the "Image Size" items: the picture size times 1 to 10
// with its megapixels, and which of them are offered for a picture that
// wide (a still larger than about 8000 pixels across is not offered).

#include <QString>

#include <array>

namespace app {

struct ImageSizeItem {
    QString caption; // "1280x1024[1.3M]"
    bool visible = true;
};

// Items x1 to x10 for a picture of width by height.
std::array<ImageSizeItem, 10> imageSizeItems(int width, int height);

} // namespace app
