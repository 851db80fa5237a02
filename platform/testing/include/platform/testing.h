// The testing seam: what tests use to drive the platform in their own process.
// The host runs on Qt's offscreen platform; input is injected through the same
// routing as real input; pumping runs the queue until it is idle; the virtual
// clock fires timers without sleeping; a window's pixels can be read back.
#pragma once

#include <platform/windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace seam {

// Once per test process, before any window is made.
void StartHost();

// Dispatches everything that is queued, painting and due timers included, until
// nothing is left; returns the number of messages dispatched. A WM_QUIT taken
// meanwhile ends the pump and is kept for TakeQuit.
int PumpUntilIdle(int maxMessages = 100000);
// Pumps until the condition holds; false when it never did within maxTurns.
bool PumpUntil(const std::function<bool()>& condition, int maxTurns = 1000);
std::optional<int> TakeQuit();
// The program's loop offers every message to its modeless dialog first
// (IsDialogMessageA); with a slot given, every pump does so with the handle
// the slot holds at that moment. Null turns it off, and so does Reset.
void PumpThroughDialog(const HWND* dialog);
// The program's loop gives every message its modeless dialog leaves to its
// accelerator table (TranslateAcceleratorA for window) and skips one it
// takes; null turns it off, and so does Reset. Modal loops (menus, message
// boxes) never do.
void PumpThroughAccelerators(HWND window, HACCEL table);
// Drops what a test left behind: queued messages, a pending quit, windows.
void Reset();

void UseVirtualClock(bool on);
// Moves the virtual clock on and pumps, so timers due meanwhile fire in order.
void AdvanceClock(unsigned ms);

enum Button { Left = 1, Right = 2, Middle = 4 };
enum Modifier { Shift = 1, Control = 2, Alt = 4 };

// Pointer input at screen points, as the desktop delivers it.
void MouseMove(POINT screen, int buttons = 0, int modifiers = 0);
void MouseDown(POINT screen, Button button, int modifiers = 0);
void MouseUp(POINT screen, Button button, int modifiers = 0);
void Click(POINT screen, Button button = Left, int modifiers = 0);
void Wheel(POINT screen, int delta, int modifiers = 0);
// The same pointer input left for whichever message loop runs next, nothing
// pumped: a modal loop (a menu, say) runs inside the dispatch of the input
// that starts it, so what the person does meanwhile is queued before.
void QueueMouseMove(POINT screen, int buttons = 0, int modifiers = 0);
void QueueMouseDown(POINT screen, Button button, int modifiers = 0);
void QueueMouseUp(POINT screen, Button button, int modifiers = 0);
void QueueClick(POINT screen, Button button = Left, int modifiers = 0);
// A point of a window's client area on the screen.
POINT ClientPoint(HWND hwnd, int x, int y);

// Keys, as the desktop delivers them: the virtual key and the text it makes.
void KeyDown(int vk, const std::string& text = {}, int modifiers = 0);
void KeyUp(int vk, int modifiers = 0);
void Key(int vk, const std::string& text = {}, int modifiers = 0);
void Type(const std::string& text);
// A key pressed with its modifiers held (each pressed before and released
// after it), carrying the text the desktop really sends for it: Delete
// 0x7F, Backspace and Ctrl+Backspace 0x08, Ctrl+letter its control code,
// = - . ; their US characters whatever is held, arrows and function keys none.
void Press(int vk, int modifiers = 0);
// The same, left for whichever message loop runs next.
void QueuePress(int vk, int modifiers = 0);
std::string DesktopKeyText(int vk, int modifiers);
// A key pressed and released, left for whichever message loop runs next (a
// modal loop the test is about to enter, say): nothing is pumped.
void QueueKey(int vk, const std::string& text = {}, int modifiers = 0);
void QueueKeyDown(int vk, const std::string& text = {}, int modifiers = 0);
void QueueKeyUp(int vk, int modifiers = 0);

// The desktop asks a top-level window to close (its close button), then pumps.
void RequestClose(HWND topLevel);
// The same request left for whichever message loop runs next.
void QueueClose(HWND topLevel);
// The desktop activates a top-level window (from its window list, say), the
// one it had active losing the focus first; null: another program's window.
// Left for the next message loop.
void QueueActivate(HWND topLevel);
// The desktop's window manager resizes a top-level window's host window.
void HostResize(HWND topLevel, int innerWidth, int innerHeight);
// The desktop places top-level windows itself and tells nobody where, as
// Wayland's do; Reset turns it off.
void DesktopPlacesWindows(bool on);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// The client area's pixels as they are on the window's surface.
Image ClientPixels(HWND hwnd);
// The whole window's: a top-level window's menu bar too (the desktop's frame
// is not ours and stays CLR_INVALID).
Image WindowPixels(HWND hwnd);
enum class Area { Client, Window };
bool SavePng(HWND hwnd, const std::string& path, Area area = Area::Client);

// Scripted answers for MessageBoxA, first in first out. While one is queued
// a call shows nothing and returns it at once.
void ScriptMessageBox(int answer);
struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Every valid MessageBoxA call since the last ClearScripts, scripted or shown.
std::vector<MessageBoxCall> MessageBoxCalls();
// Scripted answers for GetOpenFileNameA and GetSaveFileNameA, first in first
// out. While one is queued a call shows nothing and applies it as the
// person's answer: OK with the full path the chooser would return (written
// as it is, no default extension added; too long fails as it would), cancel,
// or a failure with its CommDlgExtendedError code.
void ScriptFileDialog(std::string path);
void ScriptFileDialogCancel();
void ScriptFileDialogFailure(DWORD error);
enum class FileDialog { Open, Save };
struct FileDialogCall {
    FileDialog dialog;
    std::string title;                // lpstrTitle; empty when null
    DWORD flags;
    std::vector<std::string> filter;  // lpstrFilter: name, patterns, name, ...
    DWORD filterIndex;
    std::string file;                 // lpstrFile as the call started
    std::string defaultExtension;     // lpstrDefExt; empty when null
};
// Every valid file dialog call since the last ClearScripts, scripted or shown.
std::vector<FileDialogCall> FileDialogCalls();
// A recording printer: a printer DC that paints nothing and keeps its jobs,
// their pages and every text drawn, with the rectangle it was drawn in. Its
// sizes are in its own dots; a step can be made to fail.
struct PrinterSpec {
    int dpi = 600;
    int dpiY = 0;            // 0: as dpi
    int paperWidth = 5100;   // 8.5 by 11 inches at 600 dots per inch
    int paperHeight = 6600;
    int offsetX = 0;         // where the printable area starts
    int offsetY = 0;
    bool failStartDoc = false;
    int failStartPage = 0;   // the page (from 1) whose StartPage fails; 0: none
    int failEndPage = 0;
    bool failEndDoc = false;
};
struct PrintedText {
    std::string text;
    RECT rect;
    std::string face;        // the face asked for
    int height;              // the font's lfHeight
};
struct PrintedPage {
    std::vector<PrintedText> texts;
};
struct PrintJob {
    enum class State { Open, Ended, Abandoned };
    std::string name;
    std::vector<PrintedPage> pages;
    State state = State::Open;
};
HDC CreateRecordingPrinter(const PrinterSpec& device = {});
// Every job of every recording printer since the last ClearScripts.
std::vector<PrintJob> PrintJobs();

// Scripted answers for PrintDlgA and PageSetupDlgA (a shown one; the default
// query of PSD_RETURNDEFAULT is never scripted), first in first out. OK in
// the Print dialog returns a recording printer made from `device` when the
// call asks for a DC. `printer` is the queue chosen ("" a PDF file); unset
// keeps the one the dialog started with.
struct PrintAnswer {
    bool selection = false;
    bool collate = false;
    int copies = 1;
    std::optional<std::string> printer;
    PrinterSpec device;
    std::string pdfFile;  // non-empty: a real printer DC writing this PDF file instead
};
void ScriptPrintDialog(const PrintAnswer& answer);
void ScriptPrintDialogCancel();
void ScriptPrintDialogFailure(DWORD error);
// Margins in the record's unit; unset keeps those it started with.
void ScriptPageSetup(std::optional<RECT> margins, std::optional<std::string> printer = {});
void ScriptPageSetupCancel();
struct PrintingDialogCall {
    enum class Kind { PageSetup, Print };
    Kind kind;
    DWORD flags;
    std::string printer;  // the queue it started with; "" a PDF file
    RECT margins;         // page setup
    WORD copies;          // print
};
// Every page setup and print dialog call since the last ClearScripts, scripted or shown.
std::vector<PrintingDialogCall> PrintingDialogCalls();

// Scripted answers (message boxes and every dialog) not taken yet. The test
// main fails a test that leaves any.
int UnusedAnswers();
// Drops the scripted answers and the recorded calls.
void ClearScripts();

// The desktop session's end without a session manager: its save-yourself
// (a shutdown or a checkpoint; the person may be asked, or not), false when
// the program refused the shutdown; then its Die or ShutdownCancelled, which
// reach the windows at the next pump. SIGTERM and SIGHUP are caught while on.
// The process is never ended: each end it would have made is kept, with its
// exit code, for TakeProcessEnds.
bool SessionSaveYourself(bool shutdown, bool interact);
void SessionDie();
void SessionShutdownCancelled();
void CatchEndSignals(bool on);
std::vector<int> TakeProcessEnds();
// What RegisterApplicationRestart left for the restart command, as UTF-8.
std::vector<std::string> RestartArguments();

// How often the desktop's bell has rung.
int Beeps();

// Fonts made with CreateFontIndirectA so far, and those not yet deleted.
int FontsCreated();
int LiveFonts();
// Whether a font's face has been matched and measured; ForgetFontMatches
// makes every font, stock ones too, wait for its next use again.
bool FontMatched(HGDIOBJ font);
void ForgetFontMatches();
// Plain ASCII in a fixed-pitch face is drawn glyph by glyph a cell apart once
// the face is proven to shape it so; this draws all text shaped instead.
void ShapeAllText(bool on);
// Whether the DC's font draws plain ASCII by cells; nullopt until it has drawn.
std::optional<bool> DrawsAsciiByCells(HDC dc);
// An information DC for a device of the given resolution (a stand-in for a
// printer when only the resolution matters). Delete it with DeleteDC.
HDC CreateDeviceDC(int pixelsPerInch);

// Once that many more bytes have been written through file handles, every
// further write fails with `error` (ERROR_DISK_FULL, say); -1 turns it off.
void FailWritesAfter(long long bytes, DWORD error);

// The system calls of a save, in the order they come: making the new file,
// taking room (in place), writing, cutting to length (in place), syncing,
// naming the unnamed new version, renaming it over the old one.
enum class FileCall { Create, Allocate, Write, Truncate, Sync, Link, Rename };
// The next such call fails with `err`, an errno value, as if the system had
// said so; 0 turns a pending failure off.
void FailNextFileCall(FileCall call, int err);
// The next such call waits `ms` first, as a slow disk would; 0 turns it off.
void DelayNextFileCall(FileCall call, unsigned ms);
// Off: saves write their new version as a named temporary file, as on a
// file system without unnamed files. On by default.
void UseUnnamedFiles(bool use);

// The per-user registry's file in a folder of the test's own: each call makes
// a fresh one ($XDG_CONFIG_HOME for the store, its state/ for $XDG_STATE_HOME)
// and removes the one before. The
// test main calls it before every test; static objects that read or write
// settings before and after the tests get a folder of the process's own.
std::string UseFreshSettingsFolder();
// The registry's file in the current folder: <folder>/quillet/user.reg.
std::string SettingsFile();
// Where the registry's next writes stop, as if the program died there.
enum class RegistryStop { None, HalfWritten, BeforeRename };
void StopRegistryWritesAt(RegistryStop stop);
// Forgets what the registry has read, as a program starting afresh would.
void ForgetRegistry();
// What the program's end does for the settings: writes, once, the changes
// that waited for another program's lock; false (and a line on stderr) when
// the lock is still held.
bool WriteRegistryAtEnd();

}  // namespace seam
