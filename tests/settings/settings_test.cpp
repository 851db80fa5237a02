// The view flags and the placement through the main window's life: flags read
// over their defaults by the stored bytes, written back as four-byte numbers,
// the placement shown from only when it is whole and visible, and saved only
// on an agreed close; a store that cannot be made leaves the defaults.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/mainwnd.h"
#include "settings/settings.h"
#include "editor/quiet_main.h"

namespace fs = std::filesystem;

namespace {

// Follows the settings from the registry into the main window and back. The flags are read when a
// cMainWnd is constructed and written when it is destroyed, while the placement is applied by
// RestorePlacement and saved during an agreed WM_CLOSE. Store and Stored open the key themselves
// and handle raw bytes, so tests can plant malformed values and see exactly what was written.
// Values must therefore be stored before the object is made, and flags read back after it is gone.
const char kKey[] = "Software\\Halvornik Software\\Scrivlet\\1.0";

// Creates the key if it is missing, so a read also works before anything was stored. The caller
// closes the handle.
HKEY OpenStore() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

// Type and size are taken as given and need not fit each other, which lets the tests store values
// that are too short, too long or of the wrong type.
void Store(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = OpenStore();
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS) << name;
    RegCloseKey(key);
}

// The stored bytes and type; empty and REG_NONE when there is no such value.
std::vector<BYTE> Stored(const char* name, DWORD* type = nullptr) {
    HKEY key = OpenStore();
    // Room enough for a placement of 44 bytes. A value over 64 bytes makes the query fail and
    // would be reported as empty.
    BYTE data[64];
    DWORD size = sizeof data, t = REG_NONE;
    LSTATUS status = RegQueryValueExA(key, name, nullptr, &t, data, &size);
    RegCloseKey(key);
    if (type) *type = status == ERROR_SUCCESS ? t : REG_NONE;
    return status == ERROR_SUCCESS ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>{};
}

// A main window whose destruction asks no quit of the test.
class cTestMain : public cQuietMain {
public:
    // The style has no WS_VISIBLE, so the window stays hidden until RestorePlacement shows it, and
    // the default coordinates leave its place to the desktop.
    bool CreateHidden() {
        hInst = GetModuleHandleA(nullptr);
        return CreateEx(nullptr, "Quillet", WS_OVERLAPPEDWINDOW, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT) != nullptr;
    }
};

class Settings : public ::testing::Test {
protected:
    void TearDown() override { seam::Reset(); }
};

RECT WindowRect(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// ---------------------------------------------------------------- the flags

TEST_F(Settings, TheFlagsTakeTheStoredBytesOverTheirDefaults) {
    // Inside this test the struct hides the function of the same name.
    struct Stored {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    struct Case {
        const char* what;
        std::vector<Stored> stored;
        // Numbers rather than booleans, because a stored value is kept as it is: 7 stays 7.
        int toolbar, status, wrap;
    };
    // The stored bytes are laid over the default, lowest byte first. A single 0 over the default 1
    // (bytes 1, 0, 0, 0) gives 0, and the string "0" puts its character code 48 into the low byte.
    // Eight bytes do not fit the four of a flag, so the default stays.
    const Case cases[] = {
        {"nothing stored", {}, 1, 1, 0},
        {"all three off and on", {{"bToolbarVisible", REG_DWORD, {0, 0, 0, 0}}, {"bStatusVisible", REG_DWORD, {0, 0, 0, 0}},
                                  {"bWrapText", REG_DWORD, {1, 0, 0, 0}}}, 0, 0, 1},
        {"any nonzero number", {{"bWrapText", REG_DWORD, {7, 0, 0, 0}}}, 1, 1, 7},
        {"one byte 0 clears the low byte", {{"bStatusVisible", REG_DWORD, {0}}}, 1, 0, 0},
        {"more than four bytes take nothing", {{"bToolbarVisible", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}}}, 1, 1, 0},
        {"the type is not looked at", {{"bToolbarVisible", REG_SZ, {'0', 0}}}, '0', 1, 0},
    };
    for (const Case& c : cases) {
        // Needed for each case, since the object of the previous one wrote its own flags on
        // destruction.
        seam::UseFreshSettingsFolder();
        for (const Stored& s : c.stored) Store(s.name, s.type, s.data.data(), static_cast<DWORD>(s.data.size()));
        cMainWnd main;
        EXPECT_EQ(main.bToolbarVisible, c.toolbar) << c.what;
        EXPECT_EQ(main.bStatusVisible, c.status) << c.what;
        EXPECT_EQ(main.bWrapText, c.wrap) << c.what;
    }
}

TEST_F(Settings, TheFlagsGoBackAsFourByteNumbersWhenTheMainWindowObjectGoes) {
    // Neither 0 nor 1, so the test would notice if the flag were reduced to a plain yes or no on
    // its way.
    int seven = 7;
    Store("bWrapText", REG_DWORD, &seven, sizeof seven);
    {
        // The inner block ends the object's life, and with it triggers the writing, before the
        // values are examined.
        cMainWnd main;
        ASSERT_EQ(main.bWrapText, 7);
        main.bToolbarVisible = 0;
        main.bStatusVisible = 1;
    }
    DWORD type;
    EXPECT_EQ(Stored("bToolbarVisible", &type), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Stored("bStatusVisible", &type), (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // What was read goes back as it was.
    EXPECT_EQ(Stored("bWrapText"), (std::vector<BYTE>{7, 0, 0, 0}));
    // And the next run starts from there.
    cMainWnd next;
    EXPECT_EQ(next.bToolbarVisible, 0);
    EXPECT_EQ(next.bWrapText, 7);
}

// ---------------------------------------------------------------- the placement

TEST_F(Settings, TheWindowShowsAsStoredOnlyFromAWholePlacementThatShowsIt) {
    const RECT stored{100, 80, 700, 500};
    struct Case {
        const char* what;
        DWORD size;     // bytes stored; 0: no value
        UINT length;    // the record's length field
        UINT showCmd;
        RECT normal;
        bool atStored;  // placed at `stored`, else where the desktop put it
        BOOL zoomed, iconic;
    };
    // A whole record has 44 bytes, and its length field must say so too; 43 or 48 bytes are
    // refused even though the rest is valid. A bad show state costs only the state: the hidden and
    // unknown ones still give the stored place, shown as a normal window. The empty rectangle has
    // equal left and right edges and its bottom above its top.
    const Case cases[] = {
        {"none stored", 0, 44, SW_SHOWNORMAL, stored, false, FALSE, FALSE},
        {"normal", 44, 44, SW_SHOWNORMAL, stored, true, FALSE, FALSE},
        {"maximised", 44, 44, SW_SHOWMAXIMIZED, stored, true, TRUE, FALSE},
        {"minimised", 44, 44, SW_SHOWMINIMIZED, stored, true, FALSE, TRUE},
        {"one byte short", 43, 44, SW_SHOWMAXIMIZED, stored, false, FALSE, FALSE},
        {"longer", 48, 48, SW_SHOWMAXIMIZED, stored, false, FALSE, FALSE},
        {"a wrong length field", 44, 0, SW_SHOWMAXIMIZED, stored, false, FALSE, FALSE},
        {"hidden", 44, 44, SW_HIDE, stored, true, FALSE, FALSE},
        {"no such state", 44, 44, 0x12345, stored, true, FALSE, FALSE},
        {"an empty rectangle", 44, 44, SW_SHOWNORMAL, RECT{300, 300, 300, 200}, false, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        // One zeroed buffer serves all sizes: storing 43 bytes cuts off the record's last one,
        // storing 48 adds four zeros.
        BYTE bytes[48] = {};
        WINDOWPLACEMENT wp{};
        wp.length = c.length;
        wp.showCmd = c.showCmd;
        wp.rcNormalPosition = c.normal;
        std::memcpy(bytes, &wp, sizeof wp);
        if (c.size) Store("WindowPlacement", REG_BINARY, bytes, c.size);
        cTestMain main;
        ASSERT_TRUE(main.CreateHidden()) << c.what;
        // Measured before RestorePlacement, as the size to expect when the stored placement is
        // refused.
        RECT desktops = WindowRect(main.hwnd);
        RestorePlacement(main);
        seam::PumpUntilIdle();
        EXPECT_TRUE(IsWindowVisible(main.hwnd)) << c.what;
        EXPECT_EQ(IsZoomed(main.hwnd), c.zoomed) << c.what;
        EXPECT_EQ(IsIconic(main.hwnd), c.iconic) << c.what;
        WINDOWPLACEMENT got{};
        // GetWindowPlacement requires the length to be filled in by the caller.
        got.length = sizeof got;
        ASSERT_TRUE(GetWindowPlacement(main.hwnd, &got));
        // The normal rectangle, not the window's current one, because a maximised or minimised
        // window is elsewhere while this still holds its restored place.
        const RECT& r = got.rcNormalPosition;
        std::string where = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                            "," + std::to_string(r.bottom);
        if (c.atStored) {
            EXPECT_TRUE(EqualRect(&r, &stored)) << c.what << ": " << where;
        } else {
            // The desktop's default place; its frame may come around it once shown.
            EXPECT_FALSE(EqualRect(&r, &c.normal)) << c.what << ": " << where;
            EXPECT_NEAR(r.right - r.left, desktops.right - desktops.left, 30) << c.what << ": " << where;
            EXPECT_NEAR(r.bottom - r.top, desktops.bottom - desktops.top, 30) << c.what << ": " << where;
        }
        DestroyWindow(main.hwnd);
        seam::Reset();
    }
}

// A stored rectangle too small to show anything is grown from its top left
// corner, also at the end of the coordinates; a large enough one stays.
TEST_F(Settings, ATinyStoredRectangleIsGrownToAUsableWindow) {
    struct Case {
        const char* what;
        RECT stored, shown;
    };
    const Case cases[] = {
        {"one pixel", {30, 40, 31, 41}, {30, 40, 270, 220}},
        {"flat", {30, 40, 500, 41}, {30, 40, 500, 220}},
        {"large enough", {30, 40, 270, 220}, {30, 40, 270, 220}},
    };
    for (const Case& c : cases) {
        seam::UseFreshSettingsFolder();
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = c.stored;
        Store("WindowPlacement", REG_BINARY, &wp, sizeof wp);
        cTestMain main;
        ASSERT_TRUE(main.CreateHidden()) << c.what;
        RestorePlacement(main);
        seam::PumpUntilIdle();
        RECT r = WindowRect(main.hwnd);
        EXPECT_TRUE(EqualRect(&r, &c.shown)) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                              << r.bottom;
        DestroyWindow(main.hwnd);
        seam::Reset();
    }
    // At the far corner it stays whole; the platform brings it onto the screen.
    seam::UseFreshSettingsFolder();
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX};
    Store("WindowPlacement", REG_BINARY, &wp, sizeof wp);
    cTestMain main;
    ASSERT_TRUE(main.CreateHidden());
    RestorePlacement(main);
    seam::PumpUntilIdle();
    RECT r = WindowRect(main.hwnd);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 180);
    DestroyWindow(main.hwnd);
    seam::Reset();
}

TEST_F(Settings, OnlyAnAgreedCloseSavesThePlacementOfThatMoment) {
    cTestMain main;
    ASSERT_TRUE(main.CreateHidden());
    ShowWindow(main.hwnd, SW_SHOWNORMAL);
    MoveWindow(main.hwnd, 40, 50, 500, 400, TRUE);
    // Maximised after the move, so that the placement has to carry both the state and the normal
    // rectangle underneath.
    ShowWindow(main.hwnd, SW_SHOWMAXIMIZED);
    seam::PumpUntilIdle();
    // Makes the close ask about unsaved changes; the answer then decides whether it goes ahead.
    main.modified = 1;

    seam::ScriptMessageBox(IDCANCEL);
    SendMessageA(main.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(main.hwnd));
    EXPECT_TRUE(Stored("WindowPlacement").empty()) << "a refused close stored a placement";

    // Taken just before the agreed close, as the window is gone by the time the saved record can
    // be compared.
    WINDOWPLACEMENT before{};
    before.length = sizeof before;
    ASSERT_TRUE(GetWindowPlacement(main.hwnd, &before));
    // No gives up the changes but agrees to the close, unlike the Cancel above.
    seam::ScriptMessageBox(IDNO);
    HWND hwnd = main.hwnd;
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    DWORD type;
    std::vector<BYTE> saved = Stored("WindowPlacement", &type);
    // Fatal on a mismatch, because the copy below reads this many bytes from the vector.
    ASSERT_EQ(saved.size(), sizeof(WINDOWPLACEMENT));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    WINDOWPLACEMENT wp;
    std::memcpy(&wp, saved.data(), sizeof wp);
    EXPECT_EQ(wp.length, sizeof wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(std::memcmp(&wp, &before, sizeof wp), 0);
    // The move above as edges: 40 + 500 = 540 and 50 + 400 = 450.
    const RECT moved{40, 50, 540, 450};
    EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &moved));
}

TEST_F(Settings, AStoreThatCannotBeMadeLeavesTheDefaultsAndAShownWindow) {
    std::string folder = fs::path(seam::SettingsFile()).parent_path().parent_path().string();
    // A plain file stands where the path below needs a directory, so nothing under it can be
    // created.
    std::ofstream(folder + "/a-file") << "x";
    // Set before the window object is made, since its constructor already reads the store.
    setenv("XDG_CONFIG_HOME", (folder + "/a-file/config").c_str(), 1);
    {
        cTestMain main;
        EXPECT_EQ(main.bToolbarVisible, 1);
        EXPECT_EQ(main.bStatusVisible, 1);
        EXPECT_EQ(main.bWrapText, 0);
        ASSERT_TRUE(main.CreateHidden());
        RestorePlacement(main);
        seam::PumpUntilIdle();
        EXPECT_TRUE(IsWindowVisible(main.hwnd));
        EXPECT_FALSE(IsZoomed(main.hwnd));
        // Called directly, and a flag is changed after it, so that both kinds of writing meet the
        // store that cannot be made.
        SavePlacement(main);
        main.bWrapText = 1;
        DestroyWindow(main.hwnd);
    }
    // Checked after the block, when the destructor has had its turn at writing as well.
    EXPECT_FALSE(fs::exists(folder + "/a-file/config"));
    // The variable belongs to the whole process, so it is pointed back at the usable folder for
    // the tests that follow.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

}  // namespace
