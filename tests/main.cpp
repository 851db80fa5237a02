// The unit tests' main: the platform's host on Qt's offscreen platform.
#include <gtest/gtest.h>
#include <platform/testing.h>

namespace {

// A scripted answer the test never used fails it; none is left for the next.
class ScriptCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_EQ(seam::UnusedAnswers(), 0) << "scripted answers left unused";
        seam::ClearScripts();
    }
};

// Each test keeps settings of its own: none reaches another test or the user's.
class FreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { seam::UseFreshSettingsFolder(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScriptCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    seam::StartHost();
    return RUN_ALL_TESTS();
}
