// The one seam to Qt's windowing. The window manager (user/) asks the host to
// run and wait, to make, place, show and present screen windows, and drains the
// events the host collected; no code of the editor ever runs inside a Qt event
// handler except the session-end question, which Qt asks synchronously, and
// what screen readers ask (accessible.h).
#pragma once

#include <platform/types.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QWindow;

namespace gdi {
struct Surface;
}

namespace host {

// ---------------------------------------------------------------- lifetime

enum class Backend { Desktop, Offscreen };

// False with a one-line reason when no display can be reached.
bool Start(int argc, char** argv, Backend backend, std::string* error);
void Stop();
bool IsRunning();
// Qt's platform, read once at Start; Other while not running.
enum class Platform { X11, Wayland, Offscreen, Other };
Platform CurrentPlatform();

// Reads the desktop's font configuration in the background, and once the
// application is made (FontSetUpMayListFonts) Qt's list of fonts; the first
// font matched waits for it. All are harmless to repeat.
void BeginFontSetUp();
void FontSetUpMayListFonts();
void AwaitFontSetUp();

// Runs Qt's event processing once; waits at most maxWaitMs for something to
// happen (-1: until something happens, 0: no waiting).
void ProcessEvents(int maxWaitMs);

// ---------------------------------------------------------------- desktop facts

struct ScreenInfo {
    int width = 1024;
    int height = 768;
    RECT work{0, 0, 1024, 768};
};
ScreenInfo PrimaryScreen();
// The screen rectangle nearest to r.
RECT NearestScreenRect(const RECT& r, bool workArea);
bool PaletteColor(int sysColor, COLORREF* color);
POINT CursorPos();
int DoubleClickTimeMs();
// A text cursor's whole on-and-off cycle; 0: it does not blink, -1: no host.
int CursorFlashTimeMs();

// The desktop's bell; BeepCount says how often it was rung (for tests).
void Beep();
int BeepCount();

// ---------------------------------------------------------------- events

struct Event {
    enum class Type {
        Close,           // the desktop asks the window to close
        Geometry,        // inner rectangle and frame margins changed
        Expose,
        State,           // minimised / maximised / normal; value in `state`
        Activate,
        Deactivate,
        MouseDown,
        MouseUp,
        MouseMove,
        MouseWheel,
        MouseLeave,
        KeyDown,
        KeyUp,
        Chars,           // committed input-method text
        PaletteChange,
        FontChange,
        Drop,            // files (`files`) or else text (`text`) dropped at `pos`
        EndSession,      // the session ends (`ending`) or its end was called off
    };
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };
    enum Button { NoButton = 0, Left = 1, Right = 2, Middle = 4 };
    enum Modifier { Shift = 1, Control = 2, Alt = 4 };

    Type type = Type::Expose;
    HWND hwnd = nullptr;
    POINT pos{0, 0};     // screen, logical
    int button = NoButton;
    int buttons = NoButton;
    int modifiers = 0;
    int delta = 0;       // wheel, 120 a notch
    int vk = 0;
    int scanCode = 0;
    bool autoRepeat = false;
    std::string text;    // ANSI bytes the key or input method produced
    RECT inner{0, 0, 0, 0};    // Geometry: the host window's own rectangle
    RECT margins{0, 0, 0, 0};  // Geometry: the desktop's frame widths
    int state = Normal;
    std::vector<std::string> files;  // Drop: the names, as the file system has them
    bool ending = false;     // EndSession: the process then ends with `exitCode`
    bool critical = false;   // EndSession: nobody was asked (ENDSESSION_CRITICAL)
    int exitCode = 0;
};

std::deque<Event>& PendingEvents();

// ---------------------------------------------------------------- session end

// The window manager's answers when the session ends. `query` is asked from
// inside Qt's session handling, synchronously, once the session manager lets
// the program ask the person (`critical` when it may not): false cancels the
// log-out. `end` is called there only when the display is lost, since Qt then
// ends the process itself; a session manager's Die, a cancelled log-out and
// SIGTERM or SIGHUP come as EndSession events instead.
struct SessionHandlers {
    bool (*query)(bool critical) = nullptr;
    void (*end)(const Event& ev) = nullptr;
};
void SetSessionHandlers(const SessionHandlers& handlers);
// SIGTERM and SIGHUP end the session, as EndSession events (exit code 0);
// Release gives them back their default action.
void CatchEndSignals();
void ReleaseEndSignals();
// What a session manager saving the session is told to run to bring the
// program back: the program, -session and the id, then these arguments.
void SetRestartArguments(std::vector<std::string> utf8Arguments);
const std::vector<std::string>& RestartArguments();
// A session manager's save-yourself as it reaches the program, Qt's part
// left out: for tests, which have no session manager. The same for its
// Die and ShutdownCancelled.
struct SaveYourself {
    bool shutdown = true;
    bool interact = true;    // the person may be asked (granted at once)
};
// False when the save refused the shutdown.
bool SimulateSaveYourself(const SaveYourself& save);
void SimulateDie();
void SimulateShutdownCancelled();

// ---------------------------------------------------------------- screen windows

class ScreenWindow;

struct WindowLook {
    bool caption = true;
    bool sysMenu = true;
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool thickFrame = true;
    bool popup = false;  // no frame, no task-bar entry (menus, tool windows)
    bool owned = false;  // set by the host from the owner
    bool noActivate = false;  // never takes the focus: the keyboard stays where it is (menus)
};

ScreenWindow* CreateScreenWindow(HWND hwnd, const WindowLook& look, HWND owner,
                                 std::shared_ptr<gdi::Surface> surface);
void DestroyScreenWindow(ScreenWindow* window);
void SetTitle(ScreenWindow* window, const std::string& ansi);
// Where the text caret stands (screen, logical), for the input method's
// window and for the text being composed, which is shown there; shown false
// when the window has no caret.
void SetTextCaret(ScreenWindow* window, bool shown, const RECT& screenRect);
// Whether the desktop places this window itself and tells no program where
// (a top-level window on Wayland; menus and tool tips are still ours to
// place): then Place and PlaceInner only size it. Tests may pretend so under
// any platform.
bool DesktopPlaces(ScreenWindow* window);
bool DesktopPlacesWindows();
void PretendDesktopPlacesWindows(bool on);
// Places the host window: the desktop's frame at framePos, the window's own
// (inner) part of the given size inside it.
void Place(ScreenWindow* window, POINT framePos, int innerWidth, int innerHeight);
// Places the window's own part at `inner`, for when its frame is known.
void PlaceInner(ScreenWindow* window, const RECT& inner);
RECT FrameMargins(ScreenWindow* window);
enum class ShowMode { Hide, Normal, NormalNoActivate, Minimized, Maximized };
void Show(ScreenWindow* window, ShowMode mode);
void Activate(ScreenWindow* window);
void Present(ScreenWindow* window);
void GrabMouse(ScreenWindow* window, bool grab);
void SetCursorShape(ScreenWindow* window, int cursorId);
// The window's icon in the desktop's task bar and title.
void SetWindowIcon(ScreenWindow* window, HICON icon);
// The desktop icon theme's picture for a system icon (IDI_ number).
QImage SystemIconImage(int iconId, int size);
// The host's own dpr for the window's screen.
double DevicePixelRatio(ScreenWindow* window);
// The Qt window behind a screen window, for Qt's own dialogs to stand over.
QWindow* QtWindowOf(ScreenWindow* window);
// Raises and activates a Qt dialog standing modal over the window (the file
// chooser); false when there is none.
bool ActivateModalOver(ScreenWindow* window);

// ---------------------------------------------------------------- file chooser

// Qt's file chooser over the owner: the caller runs the modal loop until
// FileChooserFinished and then closes it. Texts are ANSI; the folder and the
// name are the file system's bytes.
struct FileChooserRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;
    std::vector<std::string> nameFilters;  // Qt's form: "Text files (*.txt)"
    std::size_t filterIndex = 0;           // 0-based
    std::string folder;
    std::string name;                      // preselected; may be empty
    bool mustExist = false;                // Open: only an existing file
    bool confirmOverwrite = false;         // Save: ask before replacing
    std::string defaultSuffix;             // without the dot
};
struct FileChoice {
    bool accepted = false;
    std::u32string path;                   // as the desktop has it
    std::size_t filterIndex = 0;           // the filter showing at the end
};
class FileChooser;
// Null without a host.
FileChooser* OpenFileChooser(const FileChooserRequest& request, ScreenWindow* owner);
bool FileChooserFinished(const FileChooser* chooser);
// Hides and frees the chooser; what the person chose (rejected while unfinished).
FileChoice CloseFileChooser(FileChooser* chooser);

// ---------------------------------------------------------------- printers

// One printer choice: a CUPS queue, or a PDF file when `queue` is empty, with
// its paper and how it prints. Texts are ANSI. Nothing here touches the
// printer system before it is first called.
struct PrinterSetup {
    std::string queue;
    std::string outputFile;  // PDF only
    int pageSize = -1;       // a QPageSize id; -1: the printer's default
    bool landscape = false;
    int resolution = 0;      // dots per inch; 0: the printer's own
    bool color = true;
    int duplex = 0;          // a QPrinter duplex mode
    int copies = 1;          // the device's own copies; programs mostly make their own
    bool collate = false;
};

// The desktop's default queue, else the first one, else a PDF file.
PrinterSetup DefaultPrinter();
// The sheet a printer choice prints on, in the printer's high resolution:
// lengths in points of the portrait sheet, the smallest margins as oriented.
struct PrinterLayout {
    int resolution = 0;
    int sizeId = -1;  // a QPageSize id
    double width = 0, height = 0;
    bool landscape = false;
    double left = 0, top = 0, right = 0, bottom = 0;
};
// False when the printer system cannot be asked.
bool LayoutOf(const PrinterSetup& setup, PrinterLayout* layout);
// True when the queue exists (a PDF file always does).
bool PrinterExists(const PrinterSetup& setup);

// Margins in the unit that a page setup record counts in.
enum class MarginUnit { Inch, Millimetre };
struct PageFacts {
    double paperWidth = 0, paperHeight = 0;             // as oriented
    double minLeft = 0, minTop = 0, minRight = 0, minBottom = 0;
};
PageFacts PageOf(const PrinterSetup& setup, MarginUnit unit);
// What the desktop measures in: inches where the locale does, else millimetres.
MarginUnit LocaleMarginUnit();

// Qt's print and page-setup dialogs over the owner: the caller runs the
// modal loop until PrintingDialogFinished, then closes it.
struct PrintRequest {
    PrinterSetup setup;
    bool offerSelection = true;
    bool offerPageRange = false;
    bool selection = false;   // the range chosen when the dialog opens
    bool collate = false;
    int copies = 1;
};
struct PageSetupRequest {
    PrinterSetup setup;
    MarginUnit unit = MarginUnit::Millimetre;
    bool useMargins = false;  // else the dialog starts from the printer's own
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct PrintingChoice {
    bool accepted = false;
    PrinterSetup setup;
    bool selection = false;
    bool collate = false;
    int copies = 1;
    double left = 0, top = 0, right = 0, bottom = 0;  // page setup, in its unit
};
class PrintingDialog;
// Null without a host.
PrintingDialog* OpenPrintDialog(const PrintRequest& request, ScreenWindow* owner);
PrintingDialog* OpenPageSetupDialog(const PageSetupRequest& request, ScreenWindow* owner);
bool PrintingDialogFinished(const PrintingDialog* dialog);
PrintingChoice ClosePrintingDialog(PrintingDialog* dialog);

// Ends the file chooser or printing dialog that is open as a cancel, at
// once, for a log-out: its caller's loop then closes it, and another
// dialog may open meanwhile (Save As, for a prompt's Yes).
void CancelOpenDialog();

// ---------------------------------------------------------------- clipboard

// The desktop's clipboard, as ANSI text: another program's text comes as
// UTF-8, our own as the bytes we put. Line ends are left as they are.
bool ClipboardHasText();
std::string ClipboardText();
void SetClipboardText(const std::string& ansi);
void ClearClipboard();
// The X11 primary selection (the text last selected, pasted with the middle
// button). Where the desktop has none, setting does nothing and reading
// gives an empty text.
bool HasPrimarySelection();
void SetPrimarySelection(const std::string& ansi);
std::string PrimarySelection();

}  // namespace host
