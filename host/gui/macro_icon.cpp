/*
 * Turns a BMP given as raw bytes into an image with one colour keyed out. MacroIcon wraps the
 * result as a QIcon and returns a null icon when the bytes do not decode.
 */
#include "host/gui/macro_icon.h"

#include <QPixmap>

namespace tavra {

QImage MacroImage(const std::vector<std::uint8_t>& bmp) {
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()),
                                    static_cast<int>(bmp.size()), "BMP");
    if (image.isNull()) return image;
    // ARGB32 gives every pixel an alpha channel, so the loop can write fully transparent pixels.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Every pixel with exactly the colour of the bottom-left corner becomes transparent.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

QIcon MacroIcon(const std::vector<std::uint8_t>& bmp) {
    const QImage image = MacroImage(bmp);
    if (image.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace tavra
