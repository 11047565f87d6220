#include "app/ImageSizeMenu.h"

namespace app {

namespace {

// The widest picture each count of items allows, widest first.
struct Offer {
    int widthAbove; // pictures wider than this ...
    int items;      // ... offer this many items
};
constexpr Offer kOffers[] = {
    {2592, 2}, {1600, 3}, {1280, 4}, {960, 5}, {800, 7}, {640, 8},
};

} // namespace

std::array<ImageSizeItem, 10> imageSizeItems(int width, int height) {
    std::array<ImageSizeItem, 10> items;
    int offered = 10;
    for (const Offer& o : kOffers)
        if (width > o.widthAbove) {
            offered = o.items;
            break;
        }
    for (int n = 1; n <= 10; ++n) {
        // 64-bit: ten times the largest camera picture squared overflows int.
        const long long w = static_cast<long long>(width) * n;
        const long long h = static_cast<long long>(height) * n;
        const double megapixels = double(w) * double(h) / 1000000.0;
        items[size_t(n - 1)].caption =
            QStringLiteral("%1x%2[%3M]").arg(w).arg(h).arg(QString::number(megapixels, 'f', 1));
        items[size_t(n - 1)].visible = n <= offered;
    }
    return items;
}

} // namespace app
