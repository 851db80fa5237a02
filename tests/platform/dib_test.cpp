// The program's own bitmap and icon decoding gives the pictures Qt's readers
// give, and refuses what it does not read instead of misreading it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdi/dib.h"

namespace {

// Feeds the same bytes to the gdi decoders and to Qt's image readers and expects equal pictures,
// then damages the bytes and expects nothing back. Input comes from the program's own resource
// files or from pictures that Qt writes as BMP in memory. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pointer looks into the string and holds only while that string lives unchanged.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Falls back to one plain read when the count is 0 or the first jump fails, so the list has at
// least one entry, though perhaps a null image. The bitmap test's front() relies on that.
std::vector<QImage> QtImages(const std::string& bytes, const char* format) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    std::vector<QImage> out;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) break;
        out.push_back(reader.read());
    }
    if (out.empty()) out.push_back(reader.read());
    return out;
}

std::string Written(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return data.toStdString();
}

TEST(Dib, BitmapsDecodeAsQtDecodesThem) {
    // Rows are padded to 4 bytes: 37 pixels take 111 bytes at 24 bits, stored as 112, and 37 at 8
    // bits, stored as 40.
    QImage colour(37, 5, QImage::Format_RGB32);  // odd width: rows are padded
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) colour.setPixel(x, y, qRgb(x * 7, y * 50, (x * y) % 256));
    QImage indexed = colour.convertToFormat(QImage::Format_Indexed8);
    QImage mono = colour.convertToFormat(QImage::Format_Mono);
    const std::pair<const char*, std::string> cases[] = {
        {"the toolbar, 4 bits", ReadFile(QUILLET_SOURCE_DIR "/res/toolbar.bmp")},
        {"24 bits", Written(colour)},
        {"8 bits", Written(indexed)},
        {"1 bit", Written(mono)},
    };
    for (const auto& [name, bytes] : cases) {
        ASSERT_FALSE(bytes.empty()) << name;
        QImage ours = gdi::DecodeBmp(Bytes(bytes), bytes.size());
        // QImage's comparison also looks at the format, so Qt's picture is brought to RGB32 first.
        QImage qt = QtImages(bytes, "BMP").front().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(ours.isNull()) << name;
        EXPECT_EQ(ours, qt) << name;
    }
}

TEST(Dib, TheProgramIconDecodesAsQtDecodesIt) {
    std::string bytes = ReadFile(QUILLET_SOURCE_DIR "/res/quillet.ico");
    std::vector<QImage> ours = gdi::DecodeIco(Bytes(bytes), bytes.size());
    std::vector<QImage> qt = QtImages(bytes, "ICO");
    ASSERT_EQ(ours.size(), qt.size());
    ASSERT_GT(ours.size(), 1u);
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], qt[i].convertToFormat(QImage::Format_ARGB32)) << i;
}

TEST(Dib, DamagedOrForeignDataIsRefused) {
    std::string bmp = ReadFile(QUILLET_SOURCE_DIR "/res/toolbar.bmp");
    std::string ico = ReadFile(QUILLET_SOURCE_DIR "/res/quillet.ico");
    // 10 bytes end inside the 14-byte file header, and the last cut lacks a single byte of the
    // file.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{60}, bmp.size() - 1})
        EXPECT_TRUE(gdi::DecodeBmp(Bytes(bmp), cut).isNull()) << "bitmap cut at " << cut;
    // 5 bytes end inside the 6-byte header; 30 hold the first 16-byte entry, up to 22, but only
    // part of the second.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{30}, ico.size() - 1})
        EXPECT_TRUE(gdi::DecodeIco(Bytes(ico), cut).empty()) << "icon cut at " << cut;
    std::string compressed = bmp;
    compressed[14 + 16] = 2;  // run-length encoded
    EXPECT_TRUE(gdi::DecodeBmp(Bytes(compressed), compressed.size()).isNull());
    std::string png = ico;
    // The first entry starts at byte 6 and keeps its picture's offset 12 bytes in, hence 18 and
    // 19. The other pictures stay intact, yet the whole icon must be refused.
    std::memcpy(&png[ico[18] | (ico[19] << 8)], "\x89PNG", 4);  // the first picture as PNG
    EXPECT_TRUE(gdi::DecodeIco(Bytes(png), png.size()).empty());
}

}  // namespace
