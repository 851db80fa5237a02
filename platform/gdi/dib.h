// The program's own pictures, device-independent bitmaps as its resources
// store them, decoded here: Qt's readers would load every image format
// plugin at start-up to find the two formats it needs.
#pragma once

#include <QImage>

#include <cstddef>
#include <vector>

namespace gdi {

// A bitmap file's picture in RGB32: uncompressed 1, 4, 8, 24 or 32 bits a
// pixel. Null for anything else, which the caller may hand to Qt.
QImage DecodeBmp(const unsigned char* data, std::size_t size);

// Every picture of an icon file in ARGB32, in the file's order: uncompressed
// 1, 4, 8, 24 or 32 bits a pixel with their masks. Empty if any picture is in
// another form (PNG), which the caller may hand to Qt.
std::vector<QImage> DecodeIco(const unsigned char* data, std::size_t size);

}  // namespace gdi
