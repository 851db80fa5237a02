// What screen readers see, through the interfaces Qt's bridge hands them: the
// top-level windows under the application, the menu bar with its menus and
// items, system controls, buttons a window draws itself, and the EDIT
// control's text with its caret and selection in characters.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QGuiApplication>
#include <QWindow>

#include <string>
#include <vector>

#include "host/accessible.h"
#include "recorder.h"

namespace {

using host::a11y::ByteOffset;
using host::a11y::CharOffset;

// The root the tests search from. It is asked for on each call rather than kept, and TopNamed
// accepts a null answer.
QAccessibleInterface* AppInterface() { return QAccessible::queryAccessibleInterface(qApp); }

// The application's child captioned so, or null.
QAccessibleInterface* TopNamed(const QString& caption) {
    QAccessibleInterface* app = AppInterface();
    // With a null application the loop does not run and the search ends in null, so a test's
    // ASSERT_NE on the result covers both cases.
    for (int i = 0; app && i < app->childCount(); ++i)
        if (QAccessibleInterface* c = app->child(i); c && c->text(QAccessible::Name) == caption) return c;
    return nullptr;
}

// The first direct child with exactly this name, not searching deeper. Names carry no ampersand,
// so the menu made as "&File" is looked up as "File". A null parent gives null, which lets the
// caller check just the final result.
QAccessibleInterface* ChildNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface* c = parent->child(i); c && c->text(QAccessible::Name) == name) return c;
    return nullptr;
}

// Accepts a null parent for the same reason: tests pass TopNamed's answer straight in and check
// only what comes back here. If several children share the role, the first one is returned.
QAccessibleInterface* ChildWithRole(QAccessibleInterface* parent, QAccessible::Role role) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface* c = parent->child(i); c && c->role() == role) return c;
    return nullptr;
}

// The roles in child order, so one comparison checks the number of children, their kinds and their
// order. It relies on child(i) answering for each index below childCount(); a null parent gives an
// empty list.
std::vector<QAccessible::Role> ChildRoles(QAccessibleInterface* parent) {
    std::vector<QAccessible::Role> roles;
    for (int i = 0; parent && i < parent->childCount(); ++i) roles.push_back(parent->child(i)->role());
    return roles;
}

// Tests call MakeTop first and then create their controls as children of top, since the interfaces
// are found by going down from that window's caption.
class AccessibleTest : public rec::Fixture {
protected:
    HWND top = nullptr;
    // The caption is also the key TopNamed searches by, so it should differ from that of any other
    // window open at the time. A failing assertion here returns from MakeTop only; the calling
    // test carries on, already marked as failed.
    void MakeTop(const char* caption, HMENU menu = nullptr) {
        top = CreateWindowExA(0, rec::Class(), caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 350,
                              nullptr, menu, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(top, nullptr);
        // Messages still queued from the creation are handled now, so that they do not mix with
        // what the test does next.
        seam::PumpUntilIdle();
    }
};

// Tests depend on the order of these items as well as on their ids: the menu test compares them by
// position, and PartsProc uses 100 and 101 to name its buttons. A new or moved item means changing
// the rows there too.
HMENU TestMenu() {
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 100, "&New\tCtrl+N");
    AppendMenuA(file, MF_STRING, 101, "Save &As");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    // The \a after the tab is part of neither label nor shortcut: the expected name is "Print" and
    // the expected binding plain "Ctrl+P".
    AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "&Print\t\aCtrl+P");
    // This ampersand stands after the tab, so it marks no mnemonic. The item is expected to have
    // an empty accelerator, while the shortcut keeps the character as it is: "Ctrl+&T".
    AppendMenuA(file, MF_STRING | MF_CHECKED, 103, "Tool Bar\tCtrl+&T");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    return bar;
}

TEST_F(AccessibleTest, TopLevelWindowsStandUnderTheApplicationByCaption) {
    MakeTop("Accessible caption");
    QAccessibleInterface* window = TopNamed("Accessible caption");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // Comparing pointers requires that asking twice for the same object yields the same interface,
    // from the window upward and from the application downward.
    EXPECT_EQ(window->parent(), AppInterface());
    EXPECT_GE(AppInterface()->indexOfChild(window), 0);
    RECT r;
    GetWindowRect(top, &r);
    // RECT's right and bottom lie just outside the window and QRect takes a width and a height,
    // hence the differences.
    EXPECT_EQ(window->rect(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));

    SetWindowTextA(top, "Renamed");
    // The interface fetched before the renaming is asked again: the name has to follow the
    // window's current text and not be remembered from the first lookup.
    EXPECT_EQ(window->text(QAccessible::Name), "Renamed");
    DestroyWindow(top);
    // Looked up anew by name, because the interface held in window must not be used once its
    // window is destroyed.
    EXPECT_EQ(TopNamed("Renamed"), nullptr);
}

TEST_F(AccessibleTest, ControlsAreNamedByTheirTextInReadingOrder) {
    MakeTop("Controls");
    // Made bottom first: the reading order is by place, top to bottom, left to right.
    auto make = [&](const char* cls, const char* text, DWORD style, RECT r) {
        // The rectangles are given by their edges, while CreateWindowExA wants a size: {120, 100,
        // 200, 125} becomes 80 wide and 25 high.
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, top, nullptr, nullptr, nullptr);
    };
    make("BUTTON", "Cancel", BS_PUSHBUTTON, {120, 100, 200, 125});
    HWND yes = make("BUTTON", "&Yes", BS_DEFPUSHBUTTON, {20, 100, 100, 125});
    HWND box = make("BUTTON", "Match &case", BS_AUTOCHECKBOX, {20, 60, 200, 80});
    make("STATIC", "Save changes?", SS_LEFT | SS_NOPREFIX, {20, 20, 300, 40});
    make("STATIC", nullptr, SS_ICON, {0, 0, 32, 32});
    HWND hidden = make("BUTTON", "Hidden", BS_PUSHBUTTON, {250, 100, 300, 125});
    // Left visible, this button would come last, since it shares the row at 100 with Yes and
    // Cancel and starts at 250.
    ShowWindow(hidden, SW_HIDE);
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(yes);
    seam::PumpUntilIdle();

    QAccessibleInterface* window = TopNamed("Controls");
    ASSERT_NE(window, nullptr);
    // By top edge the text (20) comes before the check box (60) and the buttons (100). The two
    // buttons share a row, so the left edge decides: Yes at 20 before Cancel at 120, although
    // Cancel was made first.
    std::vector<QAccessible::Role> expected{QAccessible::StaticText, QAccessible::CheckBox, QAccessible::PushButton,
                                            QAccessible::PushButton};
    EXPECT_EQ(ChildRoles(window), expected);  // no icon, nothing hidden
    EXPECT_EQ(window->child(0)->text(QAccessible::Name), "Save changes?");
    QAccessibleInterface* check = window->child(1);
    EXPECT_EQ(check->text(QAccessible::Name), "Match case");
    EXPECT_TRUE(check->state().checked);
    QAccessibleInterface* yesButton = window->child(2);
    EXPECT_EQ(yesButton->text(QAccessible::Name), "Yes");
    EXPECT_EQ(yesButton->text(QAccessible::Accelerator), "Alt+Y");
    EXPECT_TRUE(yesButton->state().defaultButton);
    EXPECT_TRUE(yesButton->state().focused);
    EXPECT_EQ(window->child(3)->text(QAccessible::Name), "Cancel");
    EXPECT_FALSE(window->child(3)->state().focused);
    EXPECT_EQ(yesButton->parent(), window);
    EXPECT_EQ(window->indexOfChild(yesButton), 2);

    // Pressing through the screen reader clicks: the parent hears BN_CLICKED.
    rec::Log().clear();
    auto* action = yesButton->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    // The click may arrive through the queue, so the loop runs dry before the log is read.
    seam::PumpUntilIdle();
    bool clicked = false;
    // Both the notification and the sender are compared, so another WM_COMMAND, such as one from a
    // different control, does not pass for the click.
    for (const rec::Call& c : rec::Calls(top, WM_COMMAND))
        clicked = clicked || (HIWORD(c.wParam) == BN_CLICKED && reinterpret_cast<HWND>(c.lParam) == yes);
    EXPECT_TRUE(clicked);
}

// Walks window, bar, "File" item, popup and items downward, then checks the parents back up. The
// popup is a level of its own: the item on the bar has it as child 0, and the entries hang below
// the popup.
TEST_F(AccessibleTest, TheMenuBarShowsItsMenusAndItems) {
    MakeTop("With menu", TestMenu());
    QAccessibleInterface* window = TopNamed("With menu");
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* bar = window->child(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::MenuBar);
    QAccessibleInterface* file = ChildNamed(bar, "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->role(), QAccessible::MenuItem);
    EXPECT_EQ(file->text(QAccessible::Accelerator), "Alt+F");
    EXPECT_TRUE(file->state().hasPopup);
    EXPECT_FALSE(file->rect().isEmpty());
    QAccessibleInterface* menu = file->child(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_TRUE(menu->state().invisible);  // closed

    // The name is the label alone; a shortcut is the last of the key
    // bindings, which AT-SPI reads as mnemonic;sequence;shortcut.
    struct Row {
        const char* name;
        QAccessible::Role role;
        const char* accelerator;
        // Position gives each binding its meaning. With a mnemonic and a shortcut the middle is an
        // empty string; without a shortcut the list ends after the mnemonic; without a mnemonic
        // the first place is kept empty so that the shortcut stays third.
        QStringList bindings;
        bool disabled;
        bool checked;
    };
    const Row rows[] = {
        {"New", QAccessible::MenuItem, "Alt+N", {"Alt+N", "", "Ctrl+N"}, false, false},
        {"Save As", QAccessible::MenuItem, "Alt+A", {"Alt+A"}, false, false},
        {"", QAccessible::Separator, "", {}, false, false},
        {"Print", QAccessible::MenuItem, "Alt+P", {"Alt+P", "", "Ctrl+P"}, true, false},
        {"Tool Bar", QAccessible::MenuItem, "", {"", "", "Ctrl+&T"}, false, true},
    };
    // Stops the test before the loop indexes rows and children together. The separator counts as a
    // child, which makes five.
    ASSERT_EQ(menu->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* item = menu->child(i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(item->text(QAccessible::Name), rows[i].name);
        EXPECT_EQ(item->role(), rows[i].role);
        EXPECT_EQ(item->text(QAccessible::Accelerator), rows[i].accelerator);
        // An item may offer no action interface at all; its row must then expect no bindings, as
        // the separator's does.
        if (QAccessibleActionInterface* action = item->actionInterface()) {
            // Greyed too: the bindings are read by the action's index.
            EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
            EXPECT_EQ(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()), rows[i].bindings);
        } else
            EXPECT_TRUE(rows[i].bindings.isEmpty()) << "no action to bind keys to";
        EXPECT_EQ(item->state().disabled, rows[i].disabled);
        EXPECT_EQ(item->state().checked, rows[i].checked);
        EXPECT_EQ(item->parent(), menu);
    }
    EXPECT_EQ(menu->parent(), file);
    EXPECT_EQ(file->parent(), bar);

    // Choosing an item through the screen reader is its command; a greyed one does nothing.
    rec::Log().clear();
    // The greyed item is pressed first and both presses share one log, so a command wrongly sent
    // for it would raise the count above one.
    menu->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    seam::PumpUntilIdle();
    std::vector<rec::Call> commands = rec::Calls(top, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 100);
}

// A bar that draws two buttons of its own around a gap.
LRESULT CALLBACK PartsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Plays a window that paints its own buttons: it states its role, then describes the part
    // whose index comes in wParam. From index 2 on the message goes to rec::Proc like any other,
    // and the test expects exactly two children.
    if (msg == WM_GETACCROLE) return ACCROLE_TOOLBAR;
    if (msg == WM_GETACCPART && wParam < 2) {
        auto* part = reinterpret_cast<ACCPART*>(lParam);
        // In client coordinates part 0 spans 2 to 36 and part 1 spans 42 to 76, each 34 wide,
        // leaving a gap of 6 between them.
        part->rcPart = RECT{static_cast<LONG>(2 + 40 * wParam), 2, static_cast<LONG>(36 + 40 * wParam), 36};
        // The parts supply no text. These ids are those of "New" and "Save As" in TestMenu, and
        // the expected names come from there.
        part->idCommand = wParam == 0 ? 100 : 101;
        return TRUE;
    }
    return rec::Proc(hwnd, msg, wParam, lParam);
}

TEST_F(AccessibleTest, ButtonsAWindowDrawsAreNamedAfterTheirCommands) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PartsProc;
    wc.lpszClassName = "accessible-parts";
    RegisterClassA(&wc);
    MakeTop("Parts", TestMenu());
    HWND bar = CreateWindowExA(0, "accessible-parts", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 40, top, nullptr,
                               nullptr, nullptr);
    QAccessibleInterface* toolbar = ChildWithRole(TopNamed("Parts"), QAccessible::ToolBar);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->childCount(), 2);
    EXPECT_EQ(toolbar->child(0)->role(), QAccessible::PushButton);
    EXPECT_EQ(toolbar->child(0)->text(QAccessible::Name), "New");
    EXPECT_EQ(toolbar->child(1)->text(QAccessible::Name), "Save As");
    POINT origin = seam::ClientPoint(bar, 0, 0);
    // Part 1 starts at 2 + 40 = 42 and ends at 76, so it is 34 wide; adding the client origin
    // turns it into screen coordinates.
    EXPECT_EQ(toolbar->child(1)->rect(), QRect(origin.x + 42, origin.y + 2, 34, 34));

    rec::Log().clear();
    toolbar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    seam::PumpUntilIdle();
    std::vector<rec::Call> commands = rec::Calls(top, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 101);
    // The command goes to the parent with the bar as its sender, as a control's notification
    // would.
    EXPECT_EQ(reinterpret_cast<HWND>(commands[0].lParam), bar);
    UnregisterClassA("accessible-parts", nullptr);
}

TEST_F(AccessibleTest, TheEditControlIsEditableTextCountedInCharacters) {
    MakeTop("Edit");
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, top, nullptr,
                                nullptr, nullptr);
    // "añb€c" then a line: two-byte and three-byte characters.
    const char* text = "a\xC3\xB1" "b\xE2\x82\xAC" "c\r\nline";
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // The control's own messages count bytes: "a" is byte 0, "ñ" 1 and 2, "b" 3, "€" 4 to 6. The
    // accessible interface must report the same range as characters 3 to 4.
    SendMessageA(edit, EM_SETSEL, 4, 7);  // from before "€" to after it
    QAccessibleInterface* iface = ChildWithRole(TopNamed("Edit"), QAccessible::EditableText);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_TRUE(iface->state().editable);
    QAccessibleTextInterface* t = iface->textInterface();
    ASSERT_NE(t, nullptr);
    // The 14 bytes make 11 characters: five in "añb€c", "\r" and "\n" as one each, and four in
    // "line".
    EXPECT_EQ(t->characterCount(), 11);
    // The caret is expected at the end of the selection: byte 7, which is character 4.
    EXPECT_EQ(t->cursorPosition(), 4);
    int start = -1, end = -1;
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 4);

    t->setCursorPosition(2);  // after "añ"
    DWORD s0 = 0, s1 = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s0), reinterpret_cast<LPARAM>(&s1));
    // Two characters are three bytes here, one for "a" and two for "ñ". Equal ends mean that
    // moving the caret also dropped the selection.
    EXPECT_EQ(s0, 3u);
    EXPECT_EQ(s1, 3u);
    t->setSelection(0, 0, 1);
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s0), reinterpret_cast<LPARAM>(&s1));
    EXPECT_EQ(s0, 0u);
    EXPECT_EQ(s1, 1u);

    // Each character's place on the screen, and back.
    QRect first = t->characterRect(0), second = t->characterRect(1), below = t->characterRect(7);
    POINT origin = seam::ClientPoint(edit, 0, 0);
    EXPECT_GE(first.left(), origin.x);
    EXPECT_EQ(first.top(), origin.y);
    // QRect's right() is the last column inside the rectangle, so the neighbour begins one
    // further; bottom() works the same way for the row below.
    EXPECT_EQ(second.left(), first.right() + 1);
    EXPECT_EQ(second.top(), first.top());
    EXPECT_EQ(below.top(), first.bottom() + 1);  // "l", on the second row
    EXPECT_EQ(below.left(), first.left());
    EXPECT_EQ(t->offsetAtPoint(second.center()), 1);
    EXPECT_EQ(t->offsetAtPoint(below.center()), 7);
    // A point left of the control lies on no character, and the answer is -1 rather than the
    // nearest one.
    EXPECT_EQ(t->offsetAtPoint(QPoint(origin.x - 10, origin.y)), -1);

    QAccessibleEditableTextInterface* e = iface->editableTextInterface();
    ASSERT_NE(e, nullptr);
    // Characters 5 and 6 are bytes 8 and 9, so this replaces the line break and joins both lines.
    e->replaceText(5, 7, QStringLiteral("XY"));  // "\r\n" is two characters
    char buffer[64] = "";
    GetWindowTextA(edit, buffer, sizeof buffer);
    // The literals are split after \xB1 because a hex escape takes in all hex digits that follow,
    // and "b" and "c" are such digits.
    EXPECT_STREQ(buffer, "a\xC3\xB1" "b\xE2\x82\xAC" "cXYline");
    e->deleteText(0, 1);
    GetWindowTextA(edit, buffer, sizeof buffer);
    // With "a" gone the text starts with the two bytes of "ñ" and then "b", hence three bytes.
    EXPECT_EQ(std::string(buffer).substr(0, 3), "\xC3\xB1" "b");

    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    // On a read-only control the insertion must change nothing, so the same three bytes are still
    // in front.
    e->insertText(0, QStringLiteral("no"));
    GetWindowTextA(edit, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer).substr(0, 3), "\xC3\xB1" "b");
    EXPECT_TRUE(iface->state().readOnly);
}

// A screen reader asks for the word, sentence or line at the caret; that
// must answer also at either end of the text and where it starts blank.
TEST_F(AccessibleTest, TextAtTheCaretIsFoundUpToBothEnds) {
    MakeTop("Words");
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, top, nullptr,
                                nullptr, nullptr);
    QAccessibleInterface* iface = ChildWithRole(TopNamed("Words"), QAccessible::EditableText);
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface* t = iface->textInterface();
    ASSERT_NE(t, nullptr);
    struct Row {
        const char* text;
        // Counted in characters. The length of the text, 14 for "One two.\nThree", is a valid
        // offset, and -1 stands for that same place.
        int offset;
        QAccessible::TextBoundaryType type;
        QString found;
        int start, end;
    };
    // A run of blanks is a piece of its own for the word boundary, also at the start of the text.
    // At offset 14 word and sentence answer with an empty piece there, the line is still "Three"
    // from 9 to 14, and a character is not found at all, which gives -1 for both ends.
    const Row rows[] = {
        {"One two.\nThree", 5, QAccessible::WordBoundary, "two", 4, 7},
        {"One two.\nThree", 3, QAccessible::WordBoundary, " ", 3, 4},
        {"One two.\nThree", 14, QAccessible::WordBoundary, "", 14, 14},
        {"One two.\nThree", -1, QAccessible::WordBoundary, "", 14, 14},
        {"One two.\nThree", 2, QAccessible::SentenceBoundary, "One two.\n", 0, 9},
        {"One two.\nThree", 14, QAccessible::SentenceBoundary, "", 14, 14},
        {"One two.\nThree", 14, QAccessible::LineBoundary, "Three", 9, 14},
        {"One two.\nThree", 14, QAccessible::CharBoundary, "", -1, -1},
        {" \n\nword", 0, QAccessible::WordBoundary, " \n\n", 0, 3},
        {"  indented", 1, QAccessible::WordBoundary, "  ", 0, 2},
        {"  indented", 0, QAccessible::SentenceBoundary, "  indented", 0, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text << "' at " << row.offset << ", boundary " << row.type);
        // The same control gets each text in turn, so the interface fetched once has to read the
        // current text each time.
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.text));
        // No row expects -2, so an end that is left unwritten shows up; -1 would not do, being a
        // proper answer.
        int start = -2, end = -2;
        EXPECT_EQ(t->textAtOffset(row.offset, row.type, &start, &end), row.found);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

// Byte and character offsets: valid UTF-8 sequences are one character, any
// other byte one of its own, a character past the basic plane two.
TEST(CharacterOffsets, AgreeWithUtf8AndStrayBytes) {
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::size_t> charsAtBytes;  // CharOffset at bytes 0..size
    };
    // A byte inside a valid sequence has the offset of the character it belongs to: in
    // "a\xC3\xA9z" bytes 1 and 2 both give 1. Four bytes count two because QString holds such a
    // character as a surrogate pair. Overlong, surrogate and cut-off sequences are not valid
    // UTF-8, so their bytes count singly.
    const Row rows[] = {
        {"ASCII", "abc", {0, 1, 2, 3}},
        {"two bytes", "a\xC3\xA9z", {0, 1, 1, 2, 3}},
        {"three bytes", "\xE2\x82\xAC!", {0, 0, 0, 1, 2}},
        {"four bytes count two", "\xF0\x9F\x98\x80x", {0, 0, 0, 0, 2, 3}},
        {"stray bytes", "\xE9\xFF", {0, 1, 2}},
        {"overlong form", "\xC0\xAF", {0, 1, 2}},
        {"surrogate", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"cut short", "\xE2\x82", {0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The table needs an entry for the end of the text as well, because both loops run up to
        // and including size().
        ASSERT_EQ(row.charsAtBytes.size(), row.text.size() + 1);
        for (std::size_t b = 0; b <= row.text.size(); ++b) EXPECT_EQ(CharOffset(row.text, b), row.charsAtBytes[b]) << b;
        // Back again: the start of each character.
        for (std::size_t b = 0; b <= row.text.size(); ++b) {
            std::size_t c = row.charsAtBytes[b];
            // The way back lands on the first byte of a character: in "a\xC3\xA9z" byte 2 gives
            // character 1, which gives byte 1. So the result may lie before b, but must have the
            // same character offset.
            std::size_t back = ByteOffset(row.text, c);
            EXPECT_LE(back, b);
            EXPECT_EQ(CharOffset(row.text, back), c);
        }
    }
    // An offset past the end is held to the length of the text.
    EXPECT_EQ(ByteOffset("abc", 10), 3u);
}

}  // namespace
