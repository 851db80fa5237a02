/*
 * Decodes uncompressed bitmaps held in memory into QImages. DecodeBmp steps over the 14-byte file
 * header and DecodeIco walks the icon directory; both pass each header, palette and pixel block to
 * DecodeDib. That function checks the block's size before it reads any palette or pixels, and
 * answers unsupported input with a null image. For icons it also unpacks the mask, which DecodeIco
 * applies when the picture has no alpha of its own. No state is kept between calls.
 */
#include "gdi/dib.h"

#include <cstdint>
#include <cstring>

namespace gdi {
namespace {

// Reads little-endian values byte by byte, so neither alignment nor the machine's byte order
// matters.
std::uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned first, because 128 or more shifted by 24 would not fit a
// signed int.
std::uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// The shortest header accepted. Longer ones pass too, as the palette is located by the header's
// own size.
constexpr std::size_t kInfoHeader = 40;

// The header, palette and pixels of one bitmap at data, of `height` rows
// (an icon's header counts its mask rows too). mask, if given, gets the
// AND mask that follows the pixels, one byte a pixel.
QImage DecodeDib(const unsigned char* data, std::size_t size, bool icon, std::vector<unsigned char>* mask) {
    if (size < kInfoHeader) return {};
    std::uint32_t headerSize = U32(data);
    auto width = static_cast<std::int32_t>(U32(data + 4));
    auto height = static_cast<std::int32_t>(U32(data + 8));
    std::uint32_t bits = U16(data + 14), compression = U32(data + 16), used = U32(data + 32);
    if (headerSize < kInfoHeader || headerSize > size || U16(data + 12) != 1 || compression != 0) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    // A negative height means the rows are stored top to bottom; that is refused for icons.
    bool topDown = height < 0;
    if (topDown) {
        if (icon) return {};
        height = -height;
    }
    // An icon's height covers picture and mask, so a 32 by 32 icon says 64.
    if (icon) height /= 2;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return {};
    // A count of zero means a full palette, such as 16 colours at 4 bits.
    std::size_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    if (colours > 256) return {};
    const unsigned char* palette = data + headerSize;
    std::size_t pixelsAt = headerSize + colours * 4;
    // Rows are padded to four bytes: 10 pixels at 24 bits take 30 bytes, stored as 32.
    std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
    // Covers header, palette, pixels and any mask, so the loops below need no bounds checks of
    // their own.
    std::size_t need = pixelsAt + stride * std::size_t(height) + (mask ? maskStride * std::size_t(height) : 0);
    if (need > size) return {};

    QImage image(width, height, icon ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows are flipped: with a height of 3, output row 0 reads stored row 2.
        const unsigned char* src = data + pixelsAt + stride * std::size_t(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c;
            if (bits <= 8) {
                // The leftmost pixel is in the highest bits: at 4 bits, byte 0xA3 gives index 10,
                // then 3.
                unsigned index = bits == 8 ? src[x]
                               : bits == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                           : (src[x / 8] >> (7 - x % 8)) & 1;
                // An index past the palette falls back to entry 0, which exists because colours is
                // at least 1 here. Entries are stored blue, green, red.
                const unsigned char* p = palette + 4 * (index < colours ? index : 0);
                c = qRgb(p[2], p[1], p[0]);
            } else {
                const unsigned char* p = src + x * (bits / 8);
                // Only 32-bit icons keep their fourth byte as alpha; everything else comes out
                // opaque.
                c = bits == 32 && icon ? qRgba(p[2], p[1], p[0], p[3]) : qRgb(p[2], p[1], p[0]);
            }
            out[x] = c;
        }
    }
    if (mask) {
        const unsigned char* m = data + pixelsAt + stride * std::size_t(height);
        mask->resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            // Mask rows are always bottom-up, and a set bit marks a pixel that does not show.
            const unsigned char* row = m + maskStride * std::size_t(height - 1 - y);
            for (int x = 0; x < width; ++x) (*mask)[std::size_t(y) * std::size_t(width) + std::size_t(x)] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return image;
}

}  // namespace

QImage DecodeBmp(const unsigned char* data, std::size_t size) {
    if (!data || size < 14 + kInfoHeader || data[0] != 'B' || data[1] != 'M') return {};
    std::uint32_t offset = U32(data + 10);
    std::uint32_t headerSize = U32(data + 14);
    if (headerSize < kInfoHeader || offset > size) return {};
    QImage image = DecodeDib(data + 14, size - 14, false, nullptr);
    if (image.isNull()) return {};
    // The pixels may stand apart from the palette: decode from where the file says.
    std::uint32_t bits = U16(data + 28), used = U32(data + 46);
    std::size_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    // Accepts only pixels that directly follow the palette, where DecodeDib read them: a 24-bit
    // file with a 40-byte header and no palette must say 54.
    if (offset != 14 + headerSize + colours * 4) return {};
    return image;
}

// All or nothing: one picture that cannot be decoded empties the whole result.
std::vector<QImage> DecodeIco(const unsigned char* data, std::size_t size) {
    if (!data || size < 6 || U16(data) != 0 || U16(data + 2) != 1) return {};
    std::size_t count = U16(data + 4);
    // Six bytes of header and 16 per entry, so three pictures need at least 54.
    if (count == 0 || size < 6 + 16 * count) return {};
    std::vector<QImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + 6 + 16 * i;
        std::uint32_t length = U32(entry + 8), at = U32(entry + 12);
        // Comparing with size - at avoids the sum at + length, which could wrap around in 32 bits.
        if (at > size || length > size - at) return {};
        std::vector<unsigned char> mask;
        QImage image = DecodeDib(data + at, length, true, &mask);
        if (image.isNull()) return {};
        bool hasAlpha = false;
        // A 32-bit picture whose alpha is zero everywhere counts as having none, or it would be
        // wholly invisible.
        if (U16(data + at + 14) == 32)
            for (int y = 0; y < image.height() && !hasAlpha; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y))) {
                        hasAlpha = true;
                        break;
                    }
        // Without an alpha channel the mask says which pixels show.
        if (!hasAlpha)
            for (int y = 0; y < image.height(); ++y) {
                // Masked pixels become fully transparent; the rest keep their colour and are made
                // opaque.
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    row[x] = mask[std::size_t(y) * std::size_t(image.width()) + std::size_t(x)] ? 0u : (row[x] | 0xFF000000u);
            }
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace gdi
