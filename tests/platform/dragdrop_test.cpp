// Drops from other programs as the host delivers them: files to the window
// that accepts them, with DragQueryFileA's answers; text into an EDIT control
// at the drop point.
#include <platform/shellapi.h>

#include <string>
#include <vector>

#include "recorder.h"
#include "user/dragdrop.h"

namespace {

using wm::DropKind;

// Plays the host's part by calling wm::DropWanted and wm::TakeDrop with a top-level window and a
// screen point, then looks at what reached the windows. Files arrive as a WM_DROPFILES message
// whose handle the test queries and finally releases with DragFinish. Text goes into the EDIT
// control under the point. The queue is pumped after a drop so that the message has been delivered
// before the log is read.
class DropTest : public rec::Fixture {
protected:
    HWND top = nullptr;
    HWND child = nullptr;
    void SetUp() override {
        rec::Fixture::SetUp();
        top = rec::Top({100, 100, 500, 400});
        child = rec::Child(top, {10, 10, 200, 100});
        seam::PumpUntilIdle();
    }
    // The WM_DROPFILES a window got, null for none.
    HDROP DropOf(HWND hwnd) {
        // The latest drop counts. The handle is not released here; that is left to the test.
        std::vector<rec::Call> calls = rec::Calls(hwnd, WM_DROPFILES);
        return calls.empty() ? nullptr : reinterpret_cast<HDROP>(calls.back().wParam);
    }
};

TEST_F(DropTest, FilesGoToTheNearestWindowThatAcceptsThem) {
    POINT onChild = seam::ClientPoint(child, 5, 6);
    EXPECT_FALSE(wm::DropWanted(top, onChild, DropKind::Files));
    // Dropped although it was not wanted: with no accepting window, nobody may get a message.
    wm::TakeDrop(top, onChild, {"/tmp/a.txt"}, "");
    seam::PumpUntilIdle();
    EXPECT_EQ(DropOf(top), nullptr);
    EXPECT_EQ(DropOf(child), nullptr);

    DragAcceptFiles(top, TRUE);
    EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(wm::DropWanted(top, onChild, DropKind::Files));
    EXPECT_FALSE(wm::DropWanted(top, onChild, DropKind::Text));  // no EDIT there
    // The point lies on the child, which does not accept files, so the drop goes up to its parent.
    wm::TakeDrop(top, onChild, {"/tmp/a.txt", "/tmp/b c.txt"}, "");
    seam::PumpUntilIdle();
    EXPECT_EQ(DropOf(child), nullptr);
    HDROP drop = DropOf(top);
    ASSERT_NE(drop, nullptr);
    POINT at;
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    // The point is reported in the client coordinates of the window that got the drop, not of the
    // child under the pointer.
    POINT expected = onChild;
    ScreenToClient(top, &expected);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    DragFinish(drop);

    // A disabled window takes nothing: a modal box is up over it.
    EnableWindow(top, FALSE);
    EXPECT_FALSE(wm::DropWanted(top, onChild, DropKind::Files));
    // Enabled again before acceptance is withdrawn, so the last refusal has only that one cause.
    EnableWindow(top, TRUE);
    DragAcceptFiles(top, FALSE);
    EXPECT_FALSE(wm::DropWanted(top, onChild, DropKind::Files));
}

TEST_F(DropTest, DragQueryFileCountsMeasuresAndCopiesTheNames) {
    DragAcceptFiles(top, TRUE);
    wm::TakeDrop(top, seam::ClientPoint(top, 300, 200), {"/tmp/a.txt", "/tmp/longer name.txt"}, "");
    seam::PumpUntilIdle();
    HDROP drop = DropOf(top);
    ASSERT_NE(drop, nullptr);
    // This index asks for the number of files. With a real index and no buffer, the answer is the
    // name's length without the terminator, 20 for the second name.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 20u);
    struct Row {
        UINT file;
        UINT size;
        UINT copied;
        const char* text;
    };
    // The size includes the terminator and the count does not: size 5 gives the 4 characters of
    // "/tmp", while 11 just holds all 10 of the first name.
    const Row rows[] = {
        {0, 64, 10, "/tmp/a.txt"},
        {0, 11, 10, "/tmp/a.txt"},  // just room for the terminator
        {0, 5, 4, "/tmp"},          // cut, still terminated
        {1, 64, 20, "/tmp/longer name.txt"},
        {2, 64, 0, "unchanged"},    // no such name
    };
    for (const Row& row : rows) {
        // Refilled for each row, so the index past the end can be seen to leave the buffer alone.
        char buffer[64] = "unchanged";
        EXPECT_EQ(DragQueryFileA(drop, row.file, buffer, row.size), row.copied) << row.file << "/" << row.size;
        EXPECT_STREQ(buffer, row.text);
    }
    char untouched[4] = "xyz";
    // A buffer of size 0 is not a request for the length: the answer is 0 and nothing is written.
    EXPECT_EQ(DragQueryFileA(drop, 0, untouched, 0), 0u);
    EXPECT_STREQ(untouched, "xyz");
    DragFinish(drop);
    // The handle is gone for good.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
    POINT p;
    EXPECT_FALSE(DragQueryPoint(drop, &p));
}

TEST_F(DropTest, TextGoesIntoAnEditControlAtTheDropPoint) {
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 120, 300, 150, top, nullptr,
                                nullptr, nullptr);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc\r\ndef"));
    seam::PumpUntilIdle();
    // Just inside the second line's start.
    TEXTMETRICA tm{};
    HDC dc = GetDC(edit);
    // A new DC does not carry the control's font, so it is selected before measuring; otherwise
    // the line height could be another font's.
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &tm);
    ReleaseDC(edit, dc);
    // One line height plus 2 lands in the second line: with a height of 16 that is y 18. An x of 2
    // is still in front of the "d".
    POINT secondLine = seam::ClientPoint(edit, 2, static_cast<int>(tm.tmHeight) + 2);
    EXPECT_TRUE(wm::DropWanted(top, secondLine, DropKind::Text));
    EXPECT_FALSE(wm::DropWanted(top, secondLine, DropKind::Files));
    wm::TakeDrop(top, secondLine, {}, "X");
    seam::PumpUntilIdle();
    char buffer[32] = "";
    GetWindowTextA(edit, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc\r\nXdef");
    // The drop also moves the focus to the control and marks its text as modified.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0), TRUE);

    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_FALSE(wm::DropWanted(top, secondLine, DropKind::Text));
    // Dropped in spite of the refusal, to show that TakeDrop itself leaves read-only text alone.
    wm::TakeDrop(top, secondLine, {}, "Y");
    GetWindowTextA(edit, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc\r\nXdef");
}

}  // namespace
