// The host gives Qt the name of the program's desktop entry, so Wayland
// compositors match its windows to the entry and show its icon.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <string>

TEST(DesktopEntry, TheHostNamesTheEntryThatIsInstalled) {
    std::string name = QGuiApplication::desktopFileName().toStdString();
    ASSERT_FALSE(name.empty()) << "no desktop file name";
    EXPECT_TRUE(std::filesystem::exists(std::string(QUILLET_SOURCE_DIR) + "/res/desktop/" + name + ".desktop"))
        << name << ".desktop is not the entry that is installed";
}
