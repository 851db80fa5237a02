// BUTTON and STATIC driven like a person would (the mouse, Space), their
// pixels read back, and the dialog manager run by a loop of the test's own
// over keys posted to a small dialog-like window.
#include "recorder.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Takes the place as corners in the parent's client area. For a child window the menu argument of
// CreateWindowExA is its id, hence the cast. The GUI font is set so that pixel tests measure the
// same text in all controls; FALSE asks for no redraw, since tests pump before reading pixels.
HWND Control(HWND parent, const char* cls, const char* text, DWORD style, RECT r, int id = 0) {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return hwnd;
}

// The BN_CLICKED notifications the parent got from one control.
int Clicks(HWND parent, HWND control) {
    // Sender, id and code have to match, so focus notifications and other controls' clicks are
    // left out. The log is not cleared here, so the result is a running total since the last
    // clear.
    int n = 0;
    for (const rec::Call& c : rec::Calls(parent, WM_COMMAND))
        n += LOWORD(c.wParam) == GetDlgCtrlID(control) && HIWORD(c.wParam) == BN_CLICKED &&
             reinterpret_cast<HWND>(c.lParam) == control;
    return n;
}

// BM_GETSTATE mixes the pushed, focus and check states in one value. This picks the pushed bit.
bool Pushed(HWND button) { return SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED; }
LRESULT Check(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0); }

class Controls : public rec::Fixture {
protected:
    void SetUp() override {
        rec::Fixture::SetUp();
        // The window's background is the button face colour, the same as the controls', so ink can
        // be found later by comparing with one colour. A failed ASSERT in SetUp keeps the test
        // body from running.
        top = rec::Top({100, 100, 420, 340}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(GetSysColor(COLOR_BTNFACE)));
        ASSERT_TRUE(top);
        seam::PumpUntilIdle();
    }
    HWND top = nullptr;
};

// ---------------------------------------------------------------- pressing buttons

enum class Step { DownInside, MoveOutside, MoveInside, UpInside, UpOutside };

// The clicks are those expected after the final release. Until then the test demands none.
struct Gesture {
    const char* name;
    std::vector<Step> steps;
    int clicks;
};

TEST_F(Controls, AMousePressClicksWhenReleasedOverTheButtonOnly) {
    const Gesture gestures[] = {
        {"released over it", {Step::DownInside, Step::UpInside}, 1},
        {"released outside", {Step::DownInside, Step::MoveOutside, Step::UpOutside}, 0},
        {"dragged out and back", {Step::DownInside, Step::MoveOutside, Step::MoveInside, Step::UpInside}, 1},
    };
    for (const Gesture& g : gestures) {
        // A new button for each gesture, so that a press left over from one can't influence the
        // next.
        HWND b = Control(top, "BUTTON", "OK", BS_PUSHBUTTON | WS_TABSTOP, {20, 20, 95, 43}, 7);
        seam::PumpUntilIdle();
        rec::Log().clear();
        // The button is 75 by 23, so (37, 11) is its middle. The outside point is given in the
        // parent's coordinates, well clear of the button.
        POINT inside = seam::ClientPoint(b, 37, 11), outside = seam::ClientPoint(top, 250, 200);
        for (Step s : g.steps) {
            switch (s) {
            case Step::DownInside: seam::MouseDown(inside, seam::Left); break;
            case Step::MoveOutside: seam::MouseMove(outside, seam::Left); break;
            case Step::MoveInside: seam::MouseMove(inside, seam::Left); break;
            case Step::UpInside: seam::MouseUp(inside, seam::Left); break;
            case Step::UpOutside: seam::MouseUp(outside, seam::Left); break;
            }
            // The button stays held while the mouse is away, but looks pushed only while the mouse
            // is over it. In "dragged out and back" it is pushed, not pushed, pushed and released,
            // with the capture kept through the first three steps.
            bool held = s == Step::DownInside || s == Step::MoveOutside || s == Step::MoveInside;
            bool over = s == Step::DownInside || s == Step::MoveInside;
            EXPECT_EQ(Pushed(b), held && over) << g.name;
            // The capture is what lets the button hear of moves and of a release outside its own
            // area. It has to be given up on release, or the next mouse input would still go
            // there.
            EXPECT_EQ(GetCapture(), held ? b : nullptr) << g.name;
            EXPECT_EQ(Clicks(top, b), held ? 0 : g.clicks) << g.name;
        }
        EXPECT_EQ(GetFocus(), b) << g.name << ": a press takes the focus";
        DestroyWindow(b);
    }
}

TEST_F(Controls, SpacePressesOnKeyDownAndClicksOnKeyUpAndBM_CLICKClicks) {
    HWND b = Control(top, "BUTTON", "OK", BS_PUSHBUTTON, {20, 20, 95, 43}, 7);
    SetFocus(b);
    // A key-up without a key-down before it, as when Space went down while another window had the
    // focus.
    seam::KeyUp(VK_SPACE);
    EXPECT_EQ(Clicks(top, b), 0) << "a release alone clicked";
    seam::KeyDown(VK_SPACE, " ");
    EXPECT_TRUE(Pushed(b));
    EXPECT_EQ(Clicks(top, b), 0);
    seam::KeyUp(VK_SPACE);
    EXPECT_FALSE(Pushed(b));
    EXPECT_EQ(Clicks(top, b), 1);

    // BM_CLICK does the whole press and release within the call, so the notification is there at
    // once and no capture is left behind.
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Clicks(top, b), 2);
    EXPECT_EQ(GetCapture(), nullptr);

    // Both ways in are tried on the disabled button: the message sent by code and the mouse. The
    // total stays at 2.
    EnableWindow(b, FALSE);
    SendMessageA(b, BM_CLICK, 0, 0);
    seam::Click(seam::ClientPoint(b, 37, 11));
    EXPECT_EQ(Clicks(top, b), 2) << "a disabled button clicked";
}

TEST_F(Controls, AnAutoCheckBoxTogglesOnEveryClickAndBM_SETCHECKSetsItQuietly) {
    HWND box = Control(top, "BUTTON", "Match &case", BS_AUTOCHECKBOX, {20, 20, 150, 40}, 8);
    EXPECT_EQ(Check(box), BST_UNCHECKED);
    seam::Click(seam::ClientPoint(box, 5, 10));
    EXPECT_EQ(Check(box), BST_CHECKED);
    seam::Click(seam::ClientPoint(box, 60, 10));  // the label counts too
    EXPECT_EQ(Check(box), BST_UNCHECKED);
    // Space goes to the focus window, which is the box since the clicks above gave it the focus.
    seam::Key(VK_SPACE, " ");
    EXPECT_EQ(Check(box), BST_CHECKED);
    EXPECT_EQ(Clicks(top, box), 3);

    // Setting the state from code must not look like a user's click, or a parent that sets the box
    // while handling a command would be notified again.
    SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(Check(box), BST_UNCHECKED);
    EXPECT_EQ(Clicks(top, box), 3) << "BM_SETCHECK notified";
}

TEST_F(Controls, ClickingARadioButtonUnchecksTheOtherRadioButtonsOfItsGroupOnly) {
    // A group runs from one WS_GROUP control up to the next: here A, B, the check box and C.
    // "Other" starts a new group.
    HWND a = Control(top, "BUTTON", "&A", BS_AUTORADIOBUTTON | WS_GROUP, {20, 20, 100, 40}, 11);
    HWND b = Control(top, "BUTTON", "&B", BS_AUTORADIOBUTTON, {20, 40, 100, 60}, 12);
    HWND box = Control(top, "BUTTON", "&Box", BS_AUTOCHECKBOX, {20, 60, 100, 80}, 13);
    HWND c = Control(top, "BUTTON", "&C", BS_AUTORADIOBUTTON, {20, 80, 100, 100}, 14);
    HWND other = Control(top, "BUTTON", "&Other", BS_AUTORADIOBUTTON | WS_GROUP, {20, 100, 100, 120}, 15);
    // Everything but B starts out checked, so a wrong reset would be seen. A lies before B and C
    // after it, beyond the check box, so the search has to go both ways and not stop at another
    // kind of button.
    for (HWND h : {a, box, c, other}) SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);

    seam::Click(seam::ClientPoint(b, 5, 10));
    EXPECT_EQ(Check(b), BST_CHECKED);
    EXPECT_EQ(Check(a), BST_UNCHECKED);
    EXPECT_EQ(Check(c), BST_UNCHECKED);
    EXPECT_EQ(Check(box), BST_CHECKED) << "a check box is no radio button";
    EXPECT_EQ(Check(other), BST_CHECKED) << "the next group was touched";

    seam::Click(seam::ClientPoint(b, 5, 10));
    EXPECT_EQ(Check(b), BST_CHECKED) << "a radio button does not toggle";
    // The second click changes nothing in the group but still notifies the parent.
    EXPECT_EQ(Clicks(top, b), 2);
}

// ---------------------------------------------------------------- pixels

struct EdgeLook {
    const char* name;
    DWORD style;
    bool pushed;
    // System colour indices for two nested edges: the outer ring is read at the corner pixels and
    // the inner ring one pixel further in.
    int outerTopLeft, innerTopLeft, outerBottomRight, innerBottomRight;  // system colours
};

TEST_F(Controls, PushButtonsAreRaisedAndSinkWhilePressed) {
    // Pressing swaps light and dark, so the edge appears to sink. A default button spends its
    // outer ring on the black frame, which moves the highlight one pixel in; pressed, its inner
    // ring is the same shadow on all sides.
    const EdgeLook looks[] = {
        {"push", BS_PUSHBUTTON, false, COLOR_3DHILIGHT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW},
        {"push, pressed", BS_PUSHBUTTON, true, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DLIGHT},
        {"default", BS_DEFPUSHBUTTON, false, COLOR_WINDOWFRAME, COLOR_3DHILIGHT, COLOR_WINDOWFRAME, COLOR_3DDKSHADOW},
        {"default, pressed", BS_DEFPUSHBUTTON, true, COLOR_WINDOWFRAME, COLOR_3DSHADOW, COLOR_WINDOWFRAME, COLOR_3DSHADOW},
    };
    for (const EdgeLook& look : looks) {
        HWND b = Control(top, "BUTTON", "", look.style, {20, 20, 95, 43}, 7);
        seam::PumpUntilIdle();
        POINT centre = seam::ClientPoint(b, 37, 11);
        // The button is kept down while its picture is taken and let go before it is destroyed, so
        // the mouse state doesn't carry over to the next look.
        if (look.pushed) seam::MouseDown(centre, seam::Left);
        seam::Image img = seam::ClientPixels(b);
        ASSERT_EQ(img.width, 75);
        // The last column is 74 and the last row 22, so the corners read are (74, 22) and (73,
        // 21). The middle shows that the face itself keeps its colour.
        int r = img.width - 1, bottom = img.height - 1;
        EXPECT_EQ(img.At(0, 0), GetSysColor(look.outerTopLeft)) << look.name;
        EXPECT_EQ(img.At(1, 1), GetSysColor(look.innerTopLeft)) << look.name;
        EXPECT_EQ(img.At(r, bottom), GetSysColor(look.outerBottomRight)) << look.name;
        EXPECT_EQ(img.At(r - 1, bottom - 1), GetSysColor(look.innerBottomRight)) << look.name;
        EXPECT_EQ(img.At(37, 11), GetSysColor(COLOR_BTNFACE)) << look.name;
        if (look.pushed) seam::MouseUp(centre, seam::Left);
        DestroyWindow(b);
    }
}

TEST_F(Controls, BM_SETSTYLESwitchesBetweenPushAndDefaultPush) {
    HWND b = Control(top, "BUTTON", "OK", BS_PUSHBUTTON, {20, 20, 95, 43}, 7);
    seam::PumpUntilIdle();
    // The dialog manager relies on this answer to tell a default push button from a plain one when
    // it moves the default look.
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // The last argument asks for a repaint. The frame colour at the corner shows that the new
    // style was not just stored.
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(seam::ClientPixels(b).At(0, 0), GetSysColor(COLOR_WINDOWFRAME));
    SendMessageA(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(seam::ClientPixels(b).At(0, 0), GetSysColor(COLOR_3DHILIGHT));
    // The button type sits in the low bits of the same style value as WS_VISIBLE, so BM_SETSTYLE
    // has to replace those bits alone.
    EXPECT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE) << "the window styles went with the old style";
}

TEST_F(Controls, TheFocusShowsADottedRectangleInsideAPushButton) {
    HWND b = Control(top, "BUTTON", "", BS_PUSHBUTTON, {20, 20, 95, 43}, 7);
    HWND other = Control(top, "BUTTON", "", BS_PUSHBUTTON, {120, 20, 195, 43}, 8);
    // The focus is first put on the other button, so the picture of b without the rectangle
    // doesn't depend on who had it before.
    SetFocus(other);
    seam::PumpUntilIdle();
    // The dots invert what is beneath them. The mask drops the top byte, which is not part of a
    // colour: a face of 0xC0C0C0 would give 0x3F3F3F.
    COLORREF face = GetSysColor(COLOR_BTNFACE), inverted = ~face & 0xFFFFFF;
    EXPECT_EQ(seam::ClientPixels(b).At(3, 3), face);
    SetFocus(b);
    seam::PumpUntilIdle();
    seam::Image img = seam::ClientPixels(b);
    // The dots form a checkerboard: pixels with an even x + y are inverted, as (3, 3) and (5, 3),
    // and (4, 3) is not. The opposite corner (71, 19) is 3 pixels in from (74, 22), and its sum of
    // 90 is even as well.
    EXPECT_EQ(img.At(3, 3), inverted);
    EXPECT_EQ(img.At(4, 3), face) << "not dotted";
    EXPECT_EQ(img.At(5, 3), inverted);
    EXPECT_EQ(img.At(71, 19), inverted);
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_FOCUS);
}

// Pixels of one colour inside a square of the image.
int CountIn(const seam::Image& img, RECT r, COLORREF color) {
    // Right and bottom are outside the square, as usual for a RECT, so {3, 7, 9, 13} covers 6 by 6
    // = 36 pixels.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += img.At(x, y) == color;
    return n;
}

TEST_F(Controls, CheckBoxesAndRadioButtonsShowTheirMarkOnlyWhenChecked) {
    struct Case {
        const char* name;
        DWORD style;
    };
    const Case cases[] = {{"check box", BS_AUTOCHECKBOX}, {"radio button", BS_AUTORADIOBUTTON}};
    for (const Case& c : cases) {
        HWND b = Control(top, "BUTTON", "", c.style, {20, 20, 120, 41}, 9);
        seam::PumpUntilIdle();
        RECT box{0, 4, 13, 17};  // the 13-pixel column, centred in the 21-pixel height
        COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        seam::Image img = seam::ClientPixels(b);
        EXPECT_EQ(CountIn(img, box, ink), 0) << c.name;
        // More than 30 of the 36 inner pixels must be white. The bound leaves room for a few edge
        // pixels, as the radio button's circle reaches further in than the box's straight sides.
        EXPECT_GT(CountIn(img, RECT{3, 7, 9, 13}, GetSysColor(COLOR_WINDOW)), 30) << c.name << ": no white inside";
        EXPECT_GT(CountIn(img, RECT{0, 4, 3, 7}, GetSysColor(COLOR_3DSHADOW)), 0) << c.name << ": no sunken edge";
        SendMessageA(b, BM_SETCHECK, BST_CHECKED, 0);
        seam::PumpUntilIdle();
        img = seam::ClientPixels(b);
        EXPECT_GT(CountIn(img, RECT{3, 7, 9, 13}, ink), 8) << c.name << ": no mark";
        // The control has no text, so all the ink in its 100 by 21 pixels must belong to the mark,
        // and both counts have to agree.
        EXPECT_EQ(CountIn(img, box, ink), CountIn(img, RECT{0, 0, 100, 21}, ink)) << c.name << ": ink outside the box";
        DestroyWindow(b);
    }
}

// The bounds of everything but the background.
struct Ink {
    // The limits start out reversed, so the first pixel found sets all four. If nothing is drawn,
    // right stays -1, which is how callers notice an empty picture.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Ink InkOf(const seam::Image& img, COLORREF background) {
    Ink ink;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Anything that differs from the background counts, including the softened edges of
            // smoothed letters.
            if (img.At(x, y) == background) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST_F(Controls, StaticTextLiesWhereItsAlignmentPutsIt) {
    struct Case {
        const char* name;
        DWORD style;
        int expectedCentre;  // of the ink, within 2 pixels, for centred text
    };
    // The control is 200 pixels wide, so its centre is 100 and its last column 199. The -1 of the
    // other two rows is not looked at.
    const Case cases[] = {{"left", SS_LEFT, -1}, {"centre", SS_CENTER, 100}, {"right", SS_RIGHT, -1}};
    for (const Case& c : cases) {
        HWND s = Control(top, "STATIC", "Hello", c.style, {20, 20, 220, 40});
        seam::PumpUntilIdle();
        Ink ink = InkOf(seam::ClientPixels(s), GetSysColor(COLOR_BTNFACE));
        ASSERT_GE(ink.right, 0) << c.name << ": nothing drawn";
        // Without this bound, something drawn across the whole width would satisfy both the left
        // and the right check.
        EXPECT_LT(ink.right - ink.left, 60) << c.name;
        if (c.style == SS_LEFT) {
            EXPECT_LE(ink.left, 2) << c.name;
        } else if (c.style == SS_RIGHT) {
            EXPECT_GE(ink.right, 196) << c.name;
        } else {
            EXPECT_NEAR((ink.left + ink.right) / 2, c.expectedCentre, 2) << c.name;
        }
        DestroyWindow(s);
    }
}

TEST_F(Controls, StaticTextWrapsAtWordsAndRepaintsOnSetText) {
    // The control is 70 pixels wide, which is too narrow for the longer text on one line. The
    // single word gives the height of one line to compare with.
    HWND s = Control(top, "STATIC", "one", SS_LEFT, {20, 20, 90, 120});
    seam::PumpUntilIdle();
    Ink one = InkOf(seam::ClientPixels(s), GetSysColor(COLOR_BTNFACE));
    SetWindowTextA(s, "one two three four five six");
    seam::PumpUntilIdle();
    Ink many = InkOf(seam::ClientPixels(s), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(many.bottom - many.top, 3 * (one.bottom - one.top)) << "not wrapped onto several lines";
    // Wrapped lines have to stay inside the control's width.
    EXPECT_LE(many.right, 70);
}

// The rows in which two images of the same size differ.
std::set<int> RowsThatDiffer(const seam::Image& a, const seam::Image& b) {
    // Both pictures must have the same size, as b is read at a's coordinates. A set keeps one
    // entry for a row however many of its pixels differ.
    std::set<int> rows;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y)) rows.insert(y);
    return rows;
}

TEST_F(Controls, AnAmpersandUnderlinesTheMnemonicUnlessSS_NOPREFIX) {
    struct Case {
        const char* name;
        const char* cls;
        DWORD style;
        bool underlined;  // else the ampersand is drawn as text
    };
    const Case cases[] = {
        {"static", "STATIC", SS_LEFT, true},
        {"push button", "BUTTON", BS_PUSHBUTTON, true},
        {"check box", "BUTTON", BS_AUTOCHECKBOX, true},
        {"static without prefixes", "STATIC", SS_LEFT | SS_NOPREFIX, false},
    };
    for (const Case& c : cases) {
        // The two controls have the same size and differ in place and text, so their pictures can
        // be compared pixel by pixel.
        HWND marked = Control(top, c.cls, "&Wide", c.style, {20, 20, 120, 45});
        HWND plain = Control(top, c.cls, "Wide", c.style, {20, 60, 120, 85});
        seam::PumpUntilIdle();
        // A mnemonic's ampersand takes up no room, so the letters coincide and just the row of the
        // underline differs. Drawn as text, the ampersand pushes "Wide" aside and many rows
        // change.
        std::set<int> rows = RowsThatDiffer(seam::ClientPixels(marked), seam::ClientPixels(plain));
        if (c.underlined) {
            // ASSERT, since the row is then taken from the front of the set, which must not be
            // empty.
            ASSERT_EQ(rows.size(), 1u) << c.name << ": more than an underline differs";
            int row = *rows.begin(), inRow = 0;
            seam::Image img = seam::ClientPixels(marked), other = seam::ClientPixels(plain);
            for (int x = 0; x < img.width; ++x) inRow += img.At(x, row) != other.At(x, row);
            EXPECT_GE(inRow, 5) << c.name << ": the underline is too short for a W";
        } else {
            EXPECT_GT(rows.size(), 4u) << c.name << ": the ampersand was not drawn";
        }
        DestroyWindow(marked);
        DestroyWindow(plain);
    }
}

TEST_F(Controls, ControlsTakeTheirColoursFromTheParent) {
    // Two colours that nothing else in the window uses, so finding them in the picture proves that
    // the parent's answer was applied.
    constexpr COLORREF kGround = RGB(10, 200, 30), kInk = RGB(200, 0, 0);
    HBRUSH ground = CreateSolidBrush(kGround);
    std::vector<rec::Call> asked;
    // Returning nullopt leaves the message to the recorder's usual handling. The hook refers to
    // locals of this test, so it has to be taken out before the test ends.
    rec::OnMessage() = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd != top || (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN)) return std::nullopt;
        asked.push_back(rec::Call{hwnd, msg, wParam, lParam});
        SetTextColor(reinterpret_cast<HDC>(wParam), kInk);
        // Without this the letters would be painted on boxes of the context's background colour
        // instead of on the brush.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(ground);
    };
    struct Case {
        const char* name;
        const char* cls;
        DWORD style;
        UINT message;
        bool usesBrush;  // push buttons keep the system colours
    };
    const Case cases[] = {
        {"static", "STATIC", SS_LEFT, WM_CTLCOLORSTATIC, true},
        {"check box", "BUTTON", BS_AUTOCHECKBOX, WM_CTLCOLORBTN, true},
        {"group box", "BUTTON", BS_GROUPBOX, WM_CTLCOLORBTN, true},
        {"push button", "BUTTON", BS_PUSHBUTTON, WM_CTLCOLORBTN, false},
    };
    for (const Case& c : cases) {
        asked.clear();
        HWND ctl = Control(top, c.cls, "Hello", c.style, {20, 20, 140, 60});
        seam::PumpUntilIdle();
        ASSERT_FALSE(asked.empty()) << c.name << ": the parent was not asked";
        // The last request is compared, as a control may be painted more than once before the
        // queue is idle.
        EXPECT_EQ(asked.back().msg, c.message) << c.name;
        EXPECT_EQ(reinterpret_cast<HWND>(asked.back().lParam), ctl) << c.name;
        seam::Image img = seam::ClientPixels(ctl);
        // In a control of 120 by 40 this is the pixel (117, 34), near the lower right and away
        // from "Hello", so it shows the background alone.
        EXPECT_EQ(img.At(img.width - 3, img.height - 6) == kGround, c.usesBrush) << c.name;
        bool red = false;
        // One pixel of the exact text colour is enough. Softened letter edges would be mixtures
        // and don't count.
        for (COLORREF p : img.pixels) red = red || p == kInk;
        EXPECT_EQ(red, c.usesBrush) << c.name << ": the parent's text colour";
        DestroyWindow(ctl);
    }
    rec::OnMessage() = nullptr;
    // The brush still belongs to the test after it was returned for WM_CTLCOLOR messages. It is
    // deleted when the controls that painted with it are gone.
    DeleteObject(ground);
}

TEST_F(Controls, DefWindowProcAnswersTheColourMessagesWithTheSystemColours) {
    struct Case {
        const char* name;
        UINT message;
        int background, text;
    };
    const Case cases[] = {
        {"WM_CTLCOLORBTN", WM_CTLCOLORBTN, COLOR_BTNFACE, COLOR_BTNTEXT},
        {"WM_CTLCOLORSTATIC", WM_CTLCOLORSTATIC, COLOR_BTNFACE, COLOR_BTNTEXT},
        {"WM_CTLCOLORDLG", WM_CTLCOLORDLG, COLOR_BTNFACE, COLOR_BTNTEXT},
        {"WM_CTLCOLOREDIT", WM_CTLCOLOREDIT, COLOR_WINDOW, COLOR_WINDOWTEXT},
    };
    for (const Case& c : cases) {
        HDC hdc = GetDC(top);
        // Odd colours are set first, so the values read back can't be what the context happened to
        // hold before the call.
        SetTextColor(hdc, RGB(1, 2, 3));
        SetBkColor(hdc, RGB(4, 5, 6));
        LRESULT brush = DefWindowProcA(top, c.message, reinterpret_cast<WPARAM>(hdc), 0);
        // The handles themselves are compared. GetSysColorBrush gives a brush owned by the system,
        // so nothing is deleted here.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(c.background)) << c.name;
        EXPECT_EQ(GetTextColor(hdc), GetSysColor(c.text)) << c.name;
        EXPECT_EQ(GetBkColor(hdc), GetSysColor(c.background)) << c.name;
        ReleaseDC(top, hdc);
    }
}

TEST_F(Controls, TheFontFromWM_SETFONTIsTheOneDrawn) {
    // Made directly and not through Control, which would already have set a font and spoiled the
    // check for none.
    HWND s = CreateWindowExA(0, "STATIC", "Big", WS_CHILD | WS_VISIBLE, 20, 20, 200, 80, top, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessageA(s, WM_GETFONT, 0, 0), 0) << "the system font is no font handle";
    SendMessageA(s, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    seam::PumpUntilIdle();
    int small = InkOf(seam::ClientPixels(s), GetSysColor(COLOR_BTNFACE)).bottom;
    LOGFONTA lf{};
    // Negative, so 40 pixels is the height of the characters themselves.
    lf.lfHeight = -40;
    HFONT big = CreateFontIndirectA(&lf);
    SendMessageA(s, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    seam::PumpUntilIdle();
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(s, WM_GETFONT, 0, 0)), big);
    // The lowest ink has to move down by more than 15 pixels, which shows that the new font was
    // drawn and not just remembered.
    EXPECT_GT(InkOf(seam::ClientPixels(s), GetSysColor(COLOR_BTNFACE)).bottom, small + 15);
    // WM_SETFONT doesn't hand the font over, so the test deletes it, and does so after the control
    // that uses it is gone.
    DestroyWindow(s);
    DeleteObject(big);
}

TEST_F(Controls, AnIconStaticDrawsTheIconItIsGivenAtTheIconSize) {
    // Made 10 by 10 on purpose: the control has to grow to 32 by 32 by itself when it gets its
    // icon.
    HWND s = Control(top, "STATIC", "", SS_ICON, {20, 20, 30, 30});
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    ASSERT_TRUE(icon);
    // STM_SETICON returns the icon it replaces. There was none yet, so the answer is 0.
    EXPECT_EQ(SendMessageA(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(s, STM_GETICON, 0, 0)), icon);
    seam::PumpUntilIdle();
    seam::Image img = seam::ClientPixels(s);
    ASSERT_EQ(img.width, 32);
    ASSERT_EQ(img.height, 32);
    // Of 1024 pixels more than 100 must differ from the background, which leaves room for an icon
    // that is largely transparent.
    EXPECT_GT(32 * 32 - CountIn(img, RECT{0, 0, 32, 32}, GetSysColor(COLOR_BTNFACE)), 100) << "no icon drawn";
}

// ---------------------------------------------------------------- the dialog manager

// A small dialog-like window, in creation order:
//   "&Name:" label; "Match &case" check box and, in its group, the
//   "Direction" group box; the radio buttons "&Up" and "&Down" (checked);
//   "&Find Next" (the default push button unless told otherwise) and "Cancel".
enum Id { kLabel = 100, kCase = 101, kGroup = 102, kUp = 103, kDown = 104, kFind = 105 };

// Which button Enter should press: the one with the default style, none, or the one the dialog
// names in answer to DM_GETDEFID.
enum class Default { FindNext, None, NamedCancel };

// The lParam of a key release: repeat count 1 with the top two bits set, which say that the key
// was down before and is now going up.
constexpr LPARAM kUpBits = static_cast<LPARAM>(0xC0000001u);
// Bit 29 says that Alt was down, as in WM_SYSKEYDOWN and WM_SYSKEYUP.
constexpr LPARAM kAltBit = static_cast<LPARAM>(1) << 29;

class DialogManager : public rec::Fixture {
protected:
    // Creation order is the order in which Tab and the arrows walk, so moving a line here changes
    // the key tests. WS_GROUP splits the controls after the label into the check box with the
    // group box, the two radio buttons, and the two push buttons.
    void Build(Default how = Default::FindNext) {
        dlg = rec::Top({100, 100, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(GetSysColor(COLOR_BTNFACE)));
        Control(dlg, "STATIC", "&Name:", SS_LEFT, {10, 10, 60, 26}, kLabel);
        Control(dlg, "BUTTON", "Match &case", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, {10, 30, 120, 50}, kCase);
        Control(dlg, "BUTTON", "Direction", BS_GROUPBOX, {10, 55, 120, 120}, kGroup);
        // Up has the tab stop but Down is the checked one, so the Tab cases can tell whether a
        // group is entered at its checked button or at its first tab stop.
        Control(dlg, "BUTTON", "&Up", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, {20, 72, 100, 92}, kUp);
        HWND down = Control(dlg, "BUTTON", "&Down", BS_AUTORADIOBUTTON, {20, 94, 100, 114}, kDown);
        Control(dlg, "BUTTON", "&Find Next",
                (how == Default::None ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON) | WS_TABSTOP | WS_GROUP, {200, 10, 275, 33},
                kFind);
        Control(dlg, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, {200, 40, 275, 63}, IDCANCEL);
        SendMessageA(down, BM_SETCHECK, BST_CHECKED, 0);
        if (how == Default::NamedCancel)
            rec::OnMessage() = [this](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
                // namedDefault is read when the message comes, so a test can change the answer
                // after Build. Find Next keeps its default style in this mode, so the dialog's
                // answer has to win over the style.
                if (hwnd == dlg && msg == DM_GETDEFID) return MAKELRESULT(namedDefault, DC_HASDEFID);
                return std::nullopt;
            };
        seam::PumpUntilIdle();
    }

    // The dialog's own loop over what is queued.
    void RunLoop() {
        MSG m;
        // PeekMessageA ends the loop when the queue is empty, where GetMessageA would wait. The
        // limit of 1000 ends it also if handling a message kept posting new ones. What
        // IsDialogMessageA takes must not be dispatched a second time.
        for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i)
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }

    // A key pressed and let go at the focus window, as the desktop would.
    void Press(int vk, int modifiers = 0) {
        // Shift goes through the simulated keyboard because the key messages don't carry it. Alt
        // does travel in them, as the SYS message and the context bit.
        if (modifiers & seam::Shift) seam::KeyDown(VK_SHIFT);
        bool alt = modifiers & seam::Alt;
        PostMessageA(GetFocus(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), 1 | (alt ? kAltBit : 0));
        RunLoop();
        // The focus is asked for again, because the key-down may have moved it. After Tab the
        // release goes to the newly focused control, as with a real keyboard.
        PostMessageA(GetFocus(), alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), kUpBits | (alt ? kAltBit : 0));
        RunLoop();
        if (modifiers & seam::Shift) seam::KeyUp(VK_SHIFT);
    }

    // The ids of the BN_CLICKED commands the dialog got.
    std::vector<int> Commands() const {
        // The ids are kept in order of arrival, so comparing lists also catches a command sent
        // twice or in the wrong order.
        std::vector<int> ids;
        for (const rec::Call& c : rec::Calls(dlg, WM_COMMAND))
            if (HIWORD(c.wParam) == BN_CLICKED) ids.push_back(LOWORD(c.wParam));
        return ids;
    }

    HWND Item(int id) const { return GetDlgItem(dlg, id); }
    // The type bits hold a number and not separate flags, so they are masked and compared as a
    // whole.
    bool IsDefault(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

    HWND dlg = nullptr;
    int namedDefault = IDCANCEL;  // DM_GETDEFID's answer with Default::NamedCancel
};

// One key press with the state before and after it. An empty command list means that the key may
// move the focus but must send nothing.
struct KeyCase {
    const char* name;
    Default how;
    int focus;  // before
    int key;
    int modifiers;
    int focusAfter;
    std::vector<int> commands;
    int radioChecked;  // which of Up and Down is checked afterwards
};

TEST_F(DialogManager, KeysMoveTheFocusAndSendCommands) {
    // From Down, Right finds no further button before the next WS_GROUP and wraps to Up, which is
    // checked and sends its command. From the check box, Down meets just the group box, which
    // can't take the focus, and comes back with no command. With no default button Enter sends
    // IDOK although no control here has that id.
    const KeyCase cases[] = {
        {"Tab enters a radio group at its checked button", Default::FindNext, kCase, VK_TAB, 0, kDown, {}, kDown},
        {"Tab goes on to the next tab stop", Default::FindNext, kDown, VK_TAB, 0, kFind, {}, kDown},
        {"Tab wraps round", Default::FindNext, IDCANCEL, VK_TAB, 0, kCase, {}, kDown},
        {"Shift+Tab goes back and wraps", Default::FindNext, kCase, VK_TAB, seam::Shift, IDCANCEL, {}, kDown},
        {"Shift+Tab enters the radio group at its checked button", Default::FindNext, kFind, VK_TAB, seam::Shift, kDown,
         {}, kDown},
        {"Up checks the previous radio button", Default::FindNext, kDown, VK_UP, 0, kUp, {kUp}, kUp},
        {"Right wraps round the group", Default::FindNext, kDown, VK_RIGHT, 0, kUp, {kUp}, kUp},
        {"Down checks the next radio button", Default::FindNext, kUp, VK_DOWN, 0, kDown, {kDown}, kDown},
        {"arrows pass over a group box", Default::FindNext, kCase, VK_DOWN, 0, kCase, {}, kDown},
        {"Enter presses the default push button", Default::FindNext, kCase, VK_RETURN, 0, kCase, {kFind}, kDown},
        {"Enter presses the focused push button", Default::FindNext, IDCANCEL, VK_RETURN, 0, IDCANCEL, {IDCANCEL}, kDown},
        {"Enter with no default push button is IDOK", Default::None, kCase, VK_RETURN, 0, kCase, {IDOK}, kDown},
        {"Enter presses what DM_GETDEFID names", Default::NamedCancel, kCase, VK_RETURN, 0, kCase, {IDCANCEL}, kDown},
        {"the focused push button comes before DM_GETDEFID", Default::NamedCancel, kFind, VK_RETURN, 0, kFind, {kFind},
         kDown},
        {"Escape is IDCANCEL", Default::FindNext, kUp, VK_ESCAPE, 0, kUp, {IDCANCEL}, kDown},
        {"Space clicks the focused button", Default::FindNext, kFind, VK_SPACE, 0, kFind, {kFind}, kDown},
        {"Alt+mnemonic clicks a check box", Default::FindNext, kFind, 'C', seam::Alt, kCase, {kCase}, kDown},
        {"Alt+mnemonic clicks a push button", Default::FindNext, kCase, 'F', seam::Alt, kFind, {kFind}, kDown},
        {"Alt+mnemonic checks a radio button", Default::FindNext, kCase, 'U', seam::Alt, kUp, {kUp}, kUp},
        {"a label's mnemonic focuses the control after it", Default::FindNext, IDCANCEL, 'N', seam::Alt, kCase, {},
         kDown},
        {"a plain letter is a mnemonic for a button", Default::FindNext, kFind, 'U', 0, kUp, {kUp}, kUp},
        {"a letter no control has does nothing", Default::FindNext, kCase, 'Z', seam::Alt, kCase, {}, kDown},
    };
    for (const KeyCase& c : cases) {
        Build(c.how);
        SetFocus(Item(c.focus));
        // Messages left from building and focusing are handled before the log is cleared, so the
        // commands counted are due to the key alone.
        RunLoop();
        rec::Log().clear();
        Press(c.key, c.modifiers);
        EXPECT_EQ(GetFocus(), Item(c.focusAfter)) << c.name << ": focus on " << GetDlgCtrlID(GetFocus());
        EXPECT_EQ(Commands(), c.commands) << c.name;
        EXPECT_EQ(Check(Item(kUp)), c.radioChecked == kUp ? BST_CHECKED : BST_UNCHECKED) << c.name;
        EXPECT_EQ(Check(Item(kDown)), c.radioChecked == kDown ? BST_CHECKED : BST_UNCHECKED) << c.name;
        // The hook compares against dlg and is removed before the window goes, so the next case
        // starts without it unless Build sets it again.
        rec::OnMessage() = nullptr;
        DestroyWindow(dlg);
    }
}

TEST_F(DialogManager, TheDefaultLookFollowsTheFocusedPushButton) {
    Build();
    SetFocus(Item(kDown));
    RunLoop();
    // The focus is on a radio button, so the default look stays with the button that Build gave it
    // to.
    EXPECT_TRUE(IsDefault(kFind));
    Press(VK_TAB);  // to Find Next
    EXPECT_TRUE(IsDefault(kFind));
    EXPECT_FALSE(IsDefault(IDCANCEL));
    Press(VK_TAB);  // to Cancel
    EXPECT_FALSE(IsDefault(kFind));
    EXPECT_TRUE(IsDefault(IDCANCEL));
    // The style changes at once but the picture when the window is painted, so the queue is
    // emptied before the corner pixel is read.
    seam::PumpUntilIdle();
    EXPECT_EQ(seam::ClientPixels(Item(IDCANCEL)).At(0, 0), GetSysColor(COLOR_WINDOWFRAME)) << "not repainted";
    Press(VK_TAB);  // to the check box: the dialog's own default is back
    EXPECT_TRUE(IsDefault(kFind));
    EXPECT_FALSE(IsDefault(IDCANCEL));
    rec::Log().clear();
    Press(VK_RETURN);
    // Cancel had the look a moment ago. Enter has to follow the restored default and not the last
    // button that was focused.
    EXPECT_EQ(Commands(), std::vector<int>{kFind});
}

TEST_F(DialogManager, EnterAsksTheDialogForItsDefaultEveryTime) {
    Build(Default::NamedCancel);
    SetFocus(Item(kCase));
    RunLoop();
    Press(VK_RETURN);
    // The name changes between two presses with the focus left on the check box, so an answer
    // remembered from the first Enter would give Cancel twice.
    namedDefault = kFind;
    Press(VK_RETURN);
    EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL, kFind}));
}

TEST_F(DialogManager, AControlKeepsTheKeysItAsksForWithWM_GETDLGCODE) {
    struct Case {
        const char* name;
        LRESULT code;
        int key;
        bool kept;  // else the dialog manager acted: the focus moved or a command went
    };
    const Case cases[] = {
        {"Tab taken", 0, VK_TAB, false},
        {"Tab kept", DLGC_WANTTAB, VK_TAB, true},
        {"Tab kept by all keys", DLGC_WANTALLKEYS, VK_TAB, true},
        {"Enter taken", DLGC_WANTARROWS | DLGC_WANTCHARS, VK_RETURN, false},
        {"Enter kept", DLGC_WANTALLKEYS, VK_RETURN, true},
        {"Escape taken", DLGC_WANTTAB, VK_ESCAPE, false},
        {"Escape kept", DLGC_WANTALLKEYS, VK_ESCAPE, true},
        {"a mnemonic letter taken", DLGC_WANTARROWS, 'O', false},
        {"a mnemonic letter kept", DLGC_WANTCHARS, 'O', true},
    };
    for (const Case& c : cases) {
        dlg = rec::Top({100, 100, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, rec::Class(GetSysColor(COLOR_BTNFACE)));
        // A window of the recorder's class, so the keys that reach it are logged. The OK button
        // beside it gives Tab somewhere to go and the letter O a mnemonic to find.
        HWND keeper = rec::Child(dlg, {10, 10, 100, 40}, rec::Class(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 50);
        Control(dlg, "BUTTON", "&OK", BS_PUSHBUTTON | WS_TABSTOP, {120, 10, 195, 33}, IDOK);
        bool sawTheMessage = false;
        rec::OnMessage() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != keeper || msg != WM_GETDLGCODE) return std::nullopt;
            // A key comes as WM_KEYDOWN, a letter as the WM_CHAR it makes.
            auto* m = reinterpret_cast<const MSG*>(lParam);
            // The character is a lower-case 'o' while the table has the key 'O', so it is raised
            // before comparing. A query that comes without a message counts as 0 and matches no
            // key of the table.
            WPARAM asked = m && m->message == WM_CHAR ? static_cast<WPARAM>(std::toupper(static_cast<int>(m->wParam)))
                                                      : m ? m->wParam : 0;
            sawTheMessage = sawTheMessage || (m && m->hwnd == keeper && asked == static_cast<WPARAM>(c.key));
            // Every query of this window gets the same code, with or without a message, so the
            // outcome depends on the code alone.
            return c.code;
        };
        SetFocus(keeper);
        RunLoop();
        rec::Log().clear();
        Press(c.key);
        // Either sign will do, as the keys act in different ways: Tab moves the focus, while Enter
        // and Escape send a command.
        bool acted = GetFocus() != keeper || !rec::Calls(dlg, WM_COMMAND).empty();
        EXPECT_EQ(acted, !c.kept) << c.name;
        EXPECT_TRUE(sawTheMessage) << c.name << ": WM_GETDLGCODE came without the MSG";
        if (c.kept) {
            // A letter reaches the control as its character, a key as itself.
            bool letter = std::isalpha(c.key);
            WPARAM expected = static_cast<WPARAM>(letter ? std::tolower(c.key) : c.key);
            bool got = false;
            for (const rec::Call& k : rec::Calls(keeper, letter ? WM_CHAR : WM_KEYDOWN))
                got = got || k.wParam == expected;
            EXPECT_TRUE(got) << c.name << ": the control did not get its key";
        }
        rec::OnMessage() = nullptr;
        DestroyWindow(dlg);
    }
}

// A multi-line edit keeps its keys, but in a dialog Escape and (unless it
// wants returns) Enter press the dialog's buttons.
TEST_F(DialogManager, AMultiLineEditLeavesEscapeAndEnterToTheDialog) {
    // The text is compared as well as the commands, so a key that both reached the edit and
    // pressed a button would be noticed.
    struct Case {
        const char* name;
        DWORD style;
        int key;
        std::vector<int> commands;
        const char* text;  // afterwards
        bool focusMoves = false;
    };
    // The same keys give opposite results by style: Enter breaks the line only with ES_WANTRETURN,
    // and Tab is typed only where the text can be changed. In a read-only edit it would have no
    // use, so it moves the focus.
    const Case cases[] = {
        {"Enter presses the default button", ES_MULTILINE, VK_RETURN, {kFind}, "ab"},
        {"Enter with ES_WANTRETURN breaks the line", ES_MULTILINE | ES_WANTRETURN, VK_RETURN, {}, "ab\n"},
        {"Escape is IDCANCEL", ES_MULTILINE, VK_ESCAPE, {IDCANCEL}, "ab"},
        {"Escape is IDCANCEL also with ES_WANTRETURN", ES_MULTILINE | ES_WANTRETURN, VK_ESCAPE, {IDCANCEL}, "ab"},
        {"a read-only text too", ES_MULTILINE | ES_READONLY, VK_RETURN, {kFind}, "ab"},
        {"Tab stays in the text", ES_MULTILINE, VK_TAB, {}, "ab\t"},
        {"Tab moves on from a read-only text", ES_MULTILINE | ES_READONLY, VK_TAB, {}, "ab", true},
    };
    for (const Case& c : cases) {
        Build();
        HWND edit = Control(dlg, "EDIT", "ab", c.style | WS_TABSTOP, {10, 130, 190, 190}, 60);
        SetFocus(edit);
        // The caret goes behind "ab", so that what is typed is appended and the expected text is
        // "ab" followed by the new character.
        SendMessageA(edit, EM_SETSEL, 2, 2);
        RunLoop();
        rec::Log().clear();
        Press(c.key);
        EXPECT_EQ(Commands(), c.commands) << c.name;
        char text[16] = "";
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.name;
        EXPECT_EQ(GetFocus() != edit, c.focusMoves) << c.name;
        DestroyWindow(dlg);
    }
}

TEST_F(DialogManager, MessagesOfOtherWindowsAreLeftAlone) {
    Build();
    HWND other = rec::Top({450, 100, 600, 200});
    HWND inside = rec::Child(other, {10, 10, 50, 50});
    seam::PumpUntilIdle();
    rec::Log().clear();
    // Neither the other window nor its child belongs to the dialog. FALSE tells the caller to
    // dispatch the message itself, so it must not have been delivered yet.
    for (HWND target : {other, inside}) {
        MSG m{target, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
        EXPECT_FALSE(IsDialogMessageA(dlg, &m));
        EXPECT_EQ(rec::Count(target, WM_KEYDOWN), 0u);
    }
    // A message posted to the thread has no window, so it can't be the dialog's either. The next
    // check turns it round: a window's message with no dialog given.
    MSG thread{nullptr, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageA(dlg, &thread));
    MSG mine{dlg, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageA(nullptr, &mine));
    MSG peek;
    // Translating a key-down would have posted a WM_CHAR. The filter looks for that alone, and
    // PM_NOREMOVE leaves the queue as it was.
    EXPECT_FALSE(PeekMessageA(&peek, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE)) << "a message was translated";

    // A message for the dialog that is no key is also taken: it is dispatched within the call, and
    // TRUE tells the loop to leave it alone.
    MSG own{dlg, WM_USER + 5, 1, 2, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageA(dlg, &own));
    EXPECT_EQ(rec::Count(dlg, WM_USER + 5), 1u) << "the dialog's own message was not dispatched";
}

}  // namespace
