// The main window's menu resource, item by item.
#include <gtest/gtest.h>
#include <platform/testing.h>

#include <string>
#include <vector>

namespace {

// The text as stored in the resource: & marks the access key, and the shortcut follows the tab.
// For a separator the id is not looked at.
struct Item {
    const char* text;  // nullptr: a separator
    UINT id;
};

// The position in items is the position in the menu, as everything is looked up by index.
struct Popup {
    const char* title;
    std::vector<Item> items;
};

TEST(MenuResource, HoldsExactlyTheCommandsInOrder) {
    // Ids do not follow the order on screen: Redo, 11861, stands between 11850 and 11852.
    const std::vector<Popup> expected = {
        {"&File",
         {{"&New\tCtrl+N", 11842}, {"&Open\tCtrl+O", 11843}, {"&Save\tCtrl+S", 11844},
          {"Save &As\tCtrl+Shift+S", 11845}, {nullptr, 0}, {"Page Set&up", 11847}, {"&Print\tCtrl+P", 11848},
          {nullptr, 0}, {"E&xit\tCtrl+Q", 11849}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", 11850}, {"&Redo\tCtrl+Y", 11861}, {nullptr, 0}, {"Cu&t\tCtrl+X", 11852},
          {"&Copy\tCtrl+C", 11853}, {"&Paste\tCtrl+V", 11854}, {"Select &All\tCtrl+A", 11862}}},
        {"&Search", {{"&Find ...\tCtrl+F", 11851}, {"Find &Next\tF3", 11857}}},
        {"&View", {{"Tool Bar", 11858}, {"Status Bar", 11859}, {nullptr, 0}, {"Wrap Text", 11860}}},
        {"&Help", {{"&About ...", 11856}}},
    };
    // Loaded straight from the resource with no window, so the states seen are the initial ones,
    // before any WM_INITMENU.
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(expected.size()));
    char text[64];
    for (std::size_t p = 0; p < expected.size(); ++p) {
        GetMenuStringA(bar, static_cast<UINT>(p), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, expected[p].title);
        HMENU popup = GetSubMenu(bar, static_cast<int>(p));
        ASSERT_NE(popup, nullptr) << expected[p].title;
        // Fatal, so that the loop below does not ask for items that are not there.
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[p].items.size())) << expected[p].title;
        for (std::size_t i = 0; i < expected[p].items.size(); ++i) {
            const Item& want = expected[p].items[i];
            UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            if (!want.text) {
                EXPECT_TRUE(state & MF_SEPARATOR) << expected[p].title << " item " << i;
                continue;
            }
            GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, want.text);
            EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), want.id) << want.text;
            // Masked, so that flags describing the kind of item do not matter.
            EXPECT_EQ(state & (MF_GRAYED | MF_CHECKED | MF_DISABLED), 0u) << want.text << " starts greyed or ticked";
        }
    }
    // A menu that belongs to no window is not freed with one.
    DestroyMenu(bar);
}

}  // namespace
