// The system icons have a picture at every size, from the icon theme or,
// where it has none (as in the tests), our own: never a blank one.
#include <gtest/gtest.h>
#include <platform/testing.h>
#include <platform/windows.h>

#include <QImage>

#include <cstdint>
#include <string>

#include "gdi/icons.h"

namespace {

TEST(SystemIcons, EachHasAPictureAtEverySize) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
        HICON icon = LoadIconA(nullptr, id);
        ASSERT_NE(icon, nullptr);
        for (int size : {16, 32, 64}) {
            QImage image = gdi::IconImage(icon, size).convertToFormat(QImage::Format_ARGB32);
            std::string what = std::to_string(reinterpret_cast<std::uintptr_t>(id)) + " at " + std::to_string(size);
            ASSERT_FALSE(image.isNull()) << what;
            EXPECT_EQ(image.width(), size) << what;
            int opaque = 0, colours = 0;
            QRgb first = image.pixel(size / 2, size / 2);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    QRgb p = image.pixel(x, y);
                    opaque += qAlpha(p) > 200;
                    colours += qAlpha(p) > 200 && p != first;
                }
            // Mostly covered, and more than one colour: a sign on a ground.
            EXPECT_GT(opaque, size * size / 3) << what;
            EXPECT_GT(colours, 0) << what;
        }
    }
}

}  // namespace
