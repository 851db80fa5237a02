// The unit tests' main: the platform's host on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <platform/testing.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    seam::StartHost();
    return RUN_ALL_TESTS();
}
