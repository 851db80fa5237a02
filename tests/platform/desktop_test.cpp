// The host gives Qt the name of the program's desktop entry, so Wayland
// compositors match its windows to the entry and show its icon; windows
// without an icon of their own show the program's.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWindow>
#include <filesystem>
#include <platform/user.h>
#include <string>
#include <vector>

#include "host/host.h"
#include "user/wm.h"

TEST(DesktopEntry, TheHostNamesTheEntryThatIsInstalled) {
    std::string name = QGuiApplication::desktopFileName().toStdString();
    ASSERT_FALSE(name.empty()) << "no desktop file name";
    EXPECT_TRUE(std::filesystem::exists(std::string(QUILLET_SOURCE_DIR) + "/res/desktop/" + name + ".desktop"))
        << name << ".desktop is not the entry that is installed";
}

// A window without an icon of its own (a dialog, a message box) shows the
// program's, not the desktop's blank one.
TEST(DesktopEntry, AWindowWithoutAnIconShowsTheProgramsIcon) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA withIcon{};
    withIcon.lpfnWndProc = DefWindowProcA;
    withIcon.hInstance = instance;
    withIcon.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    withIcon.lpszClassName = "cTestWithIcon";
    ASSERT_NE(withIcon.hIcon, nullptr);
    WNDCLASSA without = withIcon;
    without.hIcon = nullptr;
    without.lpszClassName = "cTestWithoutIcon";
    ASSERT_TRUE(RegisterClassA(&withIcon));
    ASSERT_TRUE(RegisterClassA(&without));
    HWND main = CreateWindowExA(0, "cTestWithIcon", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                instance, nullptr);
    HWND box = CreateWindowExA(0, "cTestWithoutIcon", "box", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 80, main,
                               nullptr, instance, nullptr);
    wm::Window* w = wm::Find(box);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(host::QtWindowOf(w->screen)->icon().isNull());
    DestroyWindow(main);
    UnregisterClassA("cTestWithIcon", instance);
    UnregisterClassA("cTestWithoutIcon", instance);
}

// The desktop is handed a window's icon as pictures at each of its sizes (the
// X11 platform asks for them all). Those pictures go with the window: none is
// kept once it is destroyed, however often a window with that icon opens.
TEST(DesktopEntry, AWindowsIconPicturesGoWithTheWindow) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hInstance = instance;
    cls.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    cls.lpszClassName = "cTestIconPictures";
    ASSERT_TRUE(RegisterClassA(&cls));
    // The first icon shown may become the program's own, which stays.
    HWND main = CreateWindowExA(0, "cTestIconPictures", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                instance, nullptr);
    std::vector<QImage> held;
    for (int opening = 0; opening < 3; ++opening) {
        HWND box = CreateWindowExA(0, "cTestIconPictures", "box", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 80,
                                   main, nullptr, instance, nullptr);
        wm::Window* w = wm::Find(box);
        ASSERT_NE(w, nullptr);
        QIcon icon = host::QtWindowOf(w->screen)->icon();
        ASSERT_FALSE(icon.availableSizes().isEmpty());
        for (QSize size : icon.availableSizes()) {
            QImage image = icon.pixmap(size).toImage();
            ASSERT_FALSE(image.isNull());
            held.push_back(image);
        }
        icon = QIcon();
        DestroyWindow(box);
    }
    // Sole owner of its data: nobody else keeps the picture.
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(held[i].isDetached()) << "picture " << i << " (" << held[i].width() << " pixels) is kept";
    DestroyWindow(main);
    UnregisterClassA("cTestIconPictures", instance);
}
