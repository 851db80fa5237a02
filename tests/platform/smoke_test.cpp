/*
 * Creates a visible top-level window, pumps its messages until idle, then destroys it.
 */
#include <gtest/gtest.h>
#include <platform/testing.h>

TEST(Smoke, CreatesAWindow) {
    HWND h = CreateWindowExA(0, "STATIC", "x", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    seam::PumpUntilIdle();
    DestroyWindow(h);
}
