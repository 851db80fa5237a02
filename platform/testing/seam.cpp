#include <platform/testing.h>

#include <QImage>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <utility>

#include "gdi/gdi_internal.h"
#include "host/host.h"
#include "kernel/codepage.h"
#include "kernel/clock.h"
#include "kernel/files_testing.h"
#include "registry/registry_testing.h"
#include "comdlg/filedlg.h"
#include "comdlg/printdlg.h"
#include "gdi/printer.h"
#include "user/msgbox.h"
#include "user/wm.h"

namespace seam {
namespace {

// mkdtemp makes the folder and writes its unique name over the X's in place, so the pattern itself
// is the path to return. A TMPDIR that is set but empty counts as unset.
std::string MakeTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillet-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();  // a test must never fall back on the real settings
    return pattern;
}

// Settings folders of the process and of the current test. Made before every
// other static object, since the main window's object reads settings when it is
// constructed, and removed after them, since it writes them when destroyed.
struct SettingsFolders {
    std::string process;
    // Empty until the first UseFreshSettingsFolder; from then on the folder that the two
    // environment variables name.
    std::string current;
    SettingsFolders() : process(MakeTempFolder()) {
        setenv("XDG_CONFIG_HOME", process.c_str(), 1);
        setenv("XDG_STATE_HOME", (process + "/state").c_str(), 1);
    }
    // The error_code overloads keep a failed removal from throwing out of a destructor.
    ~SettingsFolders() {
        std::error_code ignored;
        if (!current.empty()) std::filesystem::remove_all(current, ignored);
        std::filesystem::remove_all(process, ignored);
    }
};
// Lower priorities are constructed first and destroyed last; 101 is the lowest number not reserved
// for the implementation, which gives the order the struct depends on.
__attribute__((init_priority(101))) SettingsFolders settingsFolders;

// The exit code of a WM_QUIT the pump took. Being optional, it tells a quit with code 0 from no
// quit at all.
std::optional<int>& Quit() {
    static std::optional<int> quit;
    return quit;
}

// The seam's modifier bits are its own and have to be mapped one by one to the host's; a bit
// outside the three is dropped.
int Modifiers(int m) {
    return (m & Shift ? host::Event::Shift : 0) | (m & Control ? host::Event::Control : 0) |
           (m & Alt ? host::Event::Alt : 0);
}

// The host addresses events to top-level windows, so a child under the point is traced up to its
// root. A point over no window falls back to the active one; the result is null when there is none
// either.
HWND TopLevelAt(POINT p) {
    HWND hwnd = WindowFromPoint(p);
    if (!hwnd) hwnd = GetActiveWindow();
    return hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
}

// The buttons down after the latest pointer event, shared by the queued and the pumped functions.
// Left down gives 1, Right down then 3, Left up then 2.
int& HeldButtons() {
    static int held = 0;
    return held;
}

// The target window is looked up now, not when the event is dispatched, so a window that moves or
// appears in between does not change it. The held mask is updated before it is copied into the
// event: a press already counts its own button, a release no longer does.
void QueueMouseEvent(host::Event::Type type, POINT p, int button, int modifiers) {
    host::Event ev;
    ev.type = type;
    ev.hwnd = TopLevelAt(p);
    ev.pos = p;
    ev.button = button;
    if (type == host::Event::Type::MouseDown) HeldButtons() |= button;
    if (type == host::Event::Type::MouseUp) HeldButtons() &= ~button;
    ev.buttons = HeldButtons();
    ev.modifiers = Modifiers(modifiers);
    host::PendingEvents().push_back(ev);
}

void PushMouse(host::Event::Type type, POINT p, int button, int modifiers) {
    QueueMouseEvent(type, p, button, modifiers);
    PumpUntilIdle();
}

// The key goes to the window active at the time of queuing, even if an earlier event still in the
// queue will activate another.
void QueueKeyEvent(host::Event::Type type, int vk, const std::string& text, int modifiers) {
    host::Event ev;
    ev.type = type;
    ev.hwnd = GetActiveWindow();
    ev.vk = vk;
    ev.text = text;
    ev.modifiers = Modifiers(modifiers);
    host::PendingEvents().push_back(ev);
}

void PushKey(host::Event::Type type, int vk, const std::string& text, int modifiers) {
    QueueKeyEvent(type, vk, text, modifiers);
    PumpUntilIdle();
}

// One scripted answer for a printing dialog. The device and the PDF file matter just for an OK in
// the Print dialog that asks for a DC; PrintingStandIn makes the DC from them at that moment.
struct PrintingScript {
    comdlg::PrintingDialogKind kind;
    comdlg::PrintingAnswer answer;
    PrinterSpec device;
    std::string pdfFile;
};

struct Scripts {
    std::deque<PrintingScript> printingAnswers;
    std::vector<PrintingDialogCall> printingCalls;
    std::vector<PrintJob> jobs;
    std::deque<int> messageBoxAnswers;
    std::vector<MessageBoxCall> messageBoxCalls;
    std::deque<comdlg::FileDialogAnswer> fileDialogAnswers;
    std::vector<FileDialogCall> fileDialogCalls;
};

// Allocated once and never deleted, so static objects destroyed at exit can still reach it
// whatever the order.
Scripts& Scripted() {
    static auto* scripts = new Scripts;
    return *scripts;
}

// The call is recorded before an answer is looked for, so calls that find the queue empty are kept
// too. nullopt means there is no scripted answer.
std::optional<int> MessageBoxStandIn(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Scripted().messageBoxCalls.push_back(MessageBoxCall{owner, text ? text : "", caption ? caption : "", type});
    auto& answers = Scripted().messageBoxAnswers;
    if (answers.empty()) return std::nullopt;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

// A filter is a run of null-terminated strings closed by an empty one: "Text\0*.txt\0\0" gives
// "Text" and "*.txt". A null filter gives no items.
std::vector<std::string> FilterItems(LPCSTR filter) {
    std::vector<std::string> items;
    while (filter && *filter) {
        items.emplace_back(filter);
        filter += items.back().size() + 1;
    }
    return items;
}

// The strings are copied into the record at once, because lpstrFile is also the buffer the
// dialog's result is written to.
std::optional<comdlg::FileDialogAnswer> FileDialogStandIn(comdlg::FileDialogKind kind, const OPENFILENAMEA& ofn) {
    Scripted().fileDialogCalls.push_back(FileDialogCall{
        kind == comdlg::FileDialogKind::Save ? FileDialog::Save : FileDialog::Open, ofn.lpstrTitle ? ofn.lpstrTitle : "",
        ofn.Flags, FilterItems(ofn.lpstrFilter), ofn.nFilterIndex, ofn.lpstrFile ? ofn.lpstrFile : "",
        ofn.lpstrDefExt ? ofn.lpstrDefExt : ""});
    auto& answers = Scripted().fileDialogAnswers;
    if (answers.empty()) return std::nullopt;
    comdlg::FileDialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

void QueueFileDialogAnswer(comdlg::FileDialogAnswer answer) {
    comdlg::SetFileDialogStandIn(FileDialogStandIn);
    Scripted().fileDialogAnswers.push_back(std::move(answer));
}

// Paints nothing; keeps what a job did in the scripts' job list.
class RecordingPrinter : public gdi::PrintDevice {
public:
    explicit RecordingPrinter(const PrinterSpec& device) : device_(device) {}

    gdi::PrinterCapabilities Capabilities() const override {
        gdi::PrinterCapabilities c;
        c.paperWidth = device_.paperWidth;
        c.paperHeight = device_.paperHeight;
        c.offsetX = device_.offsetX;
        c.offsetY = device_.offsetY;
        // The offset is taken off both sides, as if the unprintable border were symmetric: paper
        // 5100 wide with an offset of 150 leaves 4800.
        c.printableWidth = device_.paperWidth - 2 * device_.offsetX;
        c.printableHeight = device_.paperHeight - 2 * device_.offsetY;
        c.dpiX = device_.dpi;
        c.dpiY = device_.dpiY > 0 ? device_.dpiY : device_.dpi;
        return c;
    }
    // A scripted failure returns before anything is recorded, so a StartDoc that fails leaves no
    // job in the list.
    bool BeginDocument(const std::string& name, const std::string&) override {
        if (device_.failStartDoc) return false;
        Scripted().jobs.push_back(PrintJob{name, {}, PrintJob::State::Open});
        // Kept as an index, since the job list is a vector that may reallocate as other jobs are
        // added.
        job_ = Scripted().jobs.size() - 1;
        return true;
    }
    bool BeginPage() override {
        // The page about to start is one more than those recorded. With failStartPage 2 the first
        // call compares 1 and passes, the second compares 2 and fails without adding a page; 0
        // never matches.
        if (static_cast<int>(Job().pages.size()) + 1 == device_.failStartPage) return false;
        Job().pages.emplace_back();
        return true;
    }
    // The page is already in the list here, so the size is its number, without the + 1 of
    // BeginPage. A page whose end fails stays recorded with its texts.
    bool FinishPage() override { return static_cast<int>(Job().pages.size()) != device_.failEndPage; }
    // The job is marked Ended even when the scripted failure is reported; a later Abandon would
    // overwrite that state.
    bool FinishDocument() override {
        Job().state = PrintJob::State::Ended;
        return !device_.failEndDoc;
    }
    void Abandon() override { Job().state = PrintJob::State::Abandoned; }
    QPainter* Page() override { return nullptr; }
    // Adds to the page BeginPage appended last, so a page has to be open.
    void TextDrawn(const RECT& rect, const std::string& text, const gdi::FontData& font) override {
        Job().pages.back().texts.push_back(PrintedText{text, rect, font.logFont.lfFaceName, font.logFont.lfHeight});
    }

private:
    // ClearScripts may drop the list between tests; a job left open then goes nowhere.
    PrintJob& Job() {
        static PrintJob lost;
        auto& jobs = Scripted().jobs;
        return job_ < jobs.size() ? jobs[job_] : lost;
    }

    PrinterSpec device_;
    // The largest size_t, beyond any list, so Job() yields the lost job until BeginDocument has
    // set a real index.
    std::size_t job_ = static_cast<std::size_t>(-1);
};

std::string QueueOf(const host::PrinterSetup& s) { return s.queue; }

HDC PdfPrinter(const std::string& file) {
    host::PrinterSetup setup;
    setup.outputFile = file;
    return gdi::CreatePrinterDC(gdi::QtPrintDevice(setup));
}

// The kind tells which record the untyped pointer refers to, so it must be checked before either
// cast. Only the front answer is considered: when it is for the other dialog, it stays queued, and
// so does a fitting one behind it.
std::optional<comdlg::PrintingAnswer> PrintingStandIn(comdlg::PrintingDialogKind kind, const void* record,
                                                      const host::PrinterSetup& printer) {
    // Value-initialised, so the fields that belong to the other kind of dialog read as zero.
    PrintingDialogCall call{};
    call.printer = QueueOf(printer);
    if (kind == comdlg::PrintingDialogKind::PageSetup) {
        const auto& psd = *static_cast<const PAGESETUPDLGA*>(record);
        call.kind = PrintingDialogCall::Kind::PageSetup;
        call.flags = psd.Flags;
        call.margins = psd.rtMargin;
    } else {
        const auto& pd = *static_cast<const PRINTDLGA*>(record);
        call.kind = PrintingDialogCall::Kind::Print;
        call.flags = pd.Flags;
        call.copies = pd.nCopies;
    }
    Scripted().printingCalls.push_back(call);
    auto& answers = Scripted().printingAnswers;
    if (answers.empty() || answers.front().kind != kind) return std::nullopt;
    PrintingScript script = answers.front();
    answers.pop_front();
    comdlg::PrintingAnswer answer = script.answer;
    // A DC is made only when the call asks for one with PD_RETURNDC; otherwise nobody would own
    // it. A named PDF file takes precedence over the recording device.
    if (kind == comdlg::PrintingDialogKind::Print && answer.kind == comdlg::PrintingAnswer::Kind::Ok &&
        (static_cast<const PRINTDLGA*>(record)->Flags & PD_RETURNDC))
        answer.dc = script.pdfFile.empty() ? CreateRecordingPrinter(script.device) : PdfPrinter(script.pdfFile);
    return answer;
}

void QueuePrinting(comdlg::PrintingDialogKind kind, comdlg::PrintingAnswer answer, const PrinterSpec& device = {},
                   const std::string& pdfFile = {}) {
    comdlg::SetPrintingStandIn(PrintingStandIn);
    Scripted().printingAnswers.push_back(PrintingScript{kind, std::move(answer), device, pdfFile});
}

// The modeless dialog every pump offers messages to first; none when null.
const HWND*& DialogSlot() {
    // Holds the address of the test's handle rather than the handle, so a dialog created or closed
    // during a pump is seen at the next message.
    static const HWND* slot = nullptr;
    return slot;
}

// The accelerator table every pump offers messages to first.
struct AcceleratorSlot {
    HWND window = nullptr;
    HACCEL table = nullptr;
};
AcceleratorSlot& Accelerators() {
    static AcceleratorSlot slot;
    return slot;
}

std::vector<int>& Ends() {
    static std::vector<int> ends;
    return ends;
}

void RecordProcessEnd(int exitCode) { Ends().push_back(exitCode); }

}  // namespace

void StartHost() {
    // The machine's printers stay out of the tests: no print server answers.
    setenv("CUPS_SERVER", "/nonexistent/quillet-tests/cups.sock", 1);
    // Static because Qt requires the argument vector to stay valid as long as its application
    // object lives.
    static char arg0[] = "quillet_tests";
    static char* argv[] = {arg0, nullptr};
    std::string error;
    host::Start(1, argv, host::Backend::Offscreen, &error);
    wm::SetMessageBoxStandIn(MessageBoxStandIn);
    comdlg::SetFileDialogStandIn(FileDialogStandIn);
    comdlg::SetPrintingStandIn(PrintingStandIn);
    // The session's end never ends the test process.
    wm::ConnectSession();
    wm::SetProcessEnd(RecordProcessEnd);
}

bool SessionSaveYourself(bool shutdown, bool interact) {
    host::SaveYourself save;
    save.shutdown = shutdown;
    save.interact = interact;
    return host::SimulateSaveYourself(save);
}
void SessionDie() { host::SimulateDie(); }
void SessionShutdownCancelled() { host::SimulateShutdownCancelled(); }
void CatchEndSignals(bool on) {
    if (on) host::CatchEndSignals();
    else host::ReleaseEndSignals();
}
// Hands over the recorded exit codes and leaves the list empty, so a second call returns just what
// ended in between.
std::vector<int> TakeProcessEnds() { return std::exchange(Ends(), {}); }
std::vector<std::string> RestartArguments() { return host::RestartArguments(); }

void PumpThroughDialog(const HWND* dialog) { DialogSlot() = dialog; }
void PumpThroughAccelerators(HWND window, HACCEL table) { Accelerators() = AcceleratorSlot{window, table}; }

// Host events are processed before the first fetch and again after each message, so input queued
// by a window procedure during dispatch is handled in the same pump. A message the dialog or the
// accelerator table takes still counts; the WM_QUIT that ends the pump does not.
int PumpUntilIdle(int maxMessages) {
    int count = 0;
    MSG msg;
    host::ProcessEvents(0);
    // The limit is tested before the fetch, so reaching it does not remove a message that would
    // then be lost.
    while (count < maxMessages && wm::FetchMessage(&msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
            Quit() = static_cast<int>(msg.wParam);
            break;
        }
        // The dialog gets the first chance, then the accelerator table; only a message neither
        // takes is translated and dispatched. Swapping them would let an accelerator take keys the
        // dialog handles itself.
        const AcceleratorSlot& keys = Accelerators();
        if ((!DialogSlot() || !IsDialogMessageA(*DialogSlot(), &msg)) &&
            !(keys.table && TranslateAcceleratorA(keys.window, keys.table, &msg))) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        ++count;
        host::ProcessEvents(0);
    }
    // Reached after a quit or at the message limit too, not just when the queue ran empty.
    wm::PresentAll();
    return count;
}

// The condition is tested before each turn and once more after the last, so what the final turn
// brought about still counts. A turn that dispatched nothing gives the host another ProcessEvents
// call, for things that come from outside the message queue.
bool PumpUntil(const std::function<bool()>& condition, int maxTurns) {
    for (int i = 0; i < maxTurns; ++i) {
        if (condition()) return true;
        if (PumpUntilIdle() == 0) host::ProcessEvents(5);
    }
    return condition();
}

std::optional<int> TakeQuit() {
    std::optional<int> q = Quit();
    Quit().reset();
    return q;
}

// The order matters: windows go first, then the messages their destruction caused are pumped, and
// the kept quit is cleared after that since the pump may have stored one. The dialog slot and
// accelerators are still in force during that pump, so the variable behind the slot must outlive
// this call.
void Reset() {
    // By handle: destroying an owner frees the windows it owns.
    std::vector<HWND> tops;
    for (wm::Window* w : wm::TopLevels()) tops.push_back(w->handle);
    for (HWND h : tops)
        if (IsWindow(h)) DestroyWindow(h);
    PumpUntilIdle();
    MSG msg;
    // The pump may have stopped at a WM_QUIT or at its limit; what is still queued is removed
    // without being dispatched.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Quit().reset();
    HeldButtons() = 0;
    DialogSlot() = nullptr;
    Accelerators() = AcceleratorSlot{};
    host::PretendDesktopPlacesWindows(false);
}

void UseVirtualClock(bool on) { kernel::UseVirtualClock(on); }

// Goes from one due timer to the next and pumps at each stop. With a 100 ms timer just started,
// 250 is walked as 100, 100 and 50, so the timer fires twice instead of once at the end.
void AdvanceClock(unsigned ms) {
    // Step so that timers with shorter intervals fire as often as they would.
    while (ms > 0) {
        int next = wm::MsUntilNextTimer();
        // No timer (negative) or one due beyond the remaining time takes the whole rest. A timer
        // due now reports 0, and the minimum of 1 keeps the loop moving; the step never exceeds
        // ms, so the unsigned subtraction cannot wrap.
        unsigned step = next < 0 || static_cast<unsigned>(next) > ms ? ms : std::max(1, next);
        kernel::AdvanceVirtualClock(step);
        ms -= step;
        PumpUntilIdle();
    }
}

// The argument replaces the held mask, so a drag has to name its button: after MouseDown with
// Left, a plain MouseMove(p) reports no button and forgets the press, while MouseMove(p, Left)
// keeps it.
void MouseMove(POINT p, int buttons, int modifiers) {
    HeldButtons() = buttons;
    PushMouse(host::Event::Type::MouseMove, p, 0, modifiers);
}
void MouseDown(POINT p, Button button, int modifiers) { PushMouse(host::Event::Type::MouseDown, p, button, modifiers); }
void MouseUp(POINT p, Button button, int modifiers) { PushMouse(host::Event::Type::MouseUp, p, button, modifiers); }
// The press is fully pumped before the release is made. If the press starts a modal loop, the
// release comes only after that loop has ended; QueueClick puts both in the queue beforehand.
void Click(POINT p, Button button, int modifiers) {
    MouseDown(p, button, modifiers);
    MouseUp(p, button, modifiers);
}

void QueueMouseMove(POINT p, int buttons, int modifiers) {
    HeldButtons() = buttons;
    QueueMouseEvent(host::Event::Type::MouseMove, p, 0, modifiers);
}
void QueueMouseDown(POINT p, Button button, int modifiers) {
    QueueMouseEvent(host::Event::Type::MouseDown, p, button, modifiers);
}
void QueueMouseUp(POINT p, Button button, int modifiers) {
    QueueMouseEvent(host::Event::Type::MouseUp, p, button, modifiers);
}
void QueueClick(POINT p, Button button, int modifiers) {
    QueueMouseDown(p, button, modifiers);
    QueueMouseUp(p, button, modifiers);
}

void Wheel(POINT p, int delta, int modifiers) {
    host::Event ev;
    ev.type = host::Event::Type::MouseWheel;
    ev.hwnd = TopLevelAt(p);
    ev.pos = p;
    ev.delta = delta;
    ev.modifiers = Modifiers(modifiers);
    host::PendingEvents().push_back(ev);
    PumpUntilIdle();
}

POINT ClientPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

void KeyDown(int vk, const std::string& text, int modifiers) { PushKey(host::Event::Type::KeyDown, vk, text, modifiers); }
void KeyUp(int vk, int modifiers) { PushKey(host::Event::Type::KeyUp, vk, {}, modifiers); }
// The press is pumped first, so the release goes to whichever window is active afterwards.
// QueueKey addresses both to the window active at the call.
void Key(int vk, const std::string& text, int modifiers) {
    KeyDown(vk, text, modifiers);
    KeyUp(vk, modifiers);
}

void QueueKeyDown(int vk, const std::string& text, int modifiers) {
    QueueKeyEvent(host::Event::Type::KeyDown, vk, text, modifiers);
}
void QueueKeyUp(int vk, int modifiers) { QueueKeyEvent(host::Event::Type::KeyUp, vk, {}, modifiers); }

void QueueKey(int vk, const std::string& text, int modifiers) {
    QueueKeyEvent(host::Event::Type::KeyDown, vk, text, modifiers);
    QueueKeyEvent(host::Event::Type::KeyUp, vk, {}, modifiers);
}

// Letters and digits use their upper-case ASCII code as virtual key: "aB" sends key A with text
// "a", then key B with text "B" and Shift. Shift is only a flag on the event here; Press is what
// also sends the modifier's own key.
void Type(const std::string& text) {
    for (std::size_t at = 0, next = 0; at < text.size(); at = next) {
        next = kernel::NextChar(text, at);
        char c = text[at];
        unsigned char u = static_cast<unsigned char>(c);
        int vk = 0;
        bool shift = false;
        if (u >= 'a' && u <= 'z') vk = u - 'a' + 'A';
        else if (u >= 'A' && u <= 'Z') vk = u, shift = true;
        else if (u >= '0' && u <= '9') vk = u;
        else if (u == ' ') vk = VK_SPACE;
        else if (u == '\n' || u == '\r') vk = VK_RETURN;
        else if (u == '\t') vk = VK_TAB;
        // A character beyond ASCII comes whole, as the desktop's text for its key.
        std::string t = u == '\n' ? std::string("\r") : text.substr(at, next - at);
        // No virtual key was assigned, as for "!" or an accented letter: the text goes as a Chars
        // event, without a key down or up.
        if (vk == 0) {
            host::Event ev;
            ev.type = host::Event::Type::Chars;
            ev.hwnd = GetActiveWindow();
            ev.text = t;
            host::PendingEvents().push_back(ev);
            PumpUntilIdle();
            continue;
        }
        Key(vk, t, shift ? Shift : 0);
    }
}

// Control wins over Shift for letters: Ctrl+C is 'C' - 'A' + 1 = 3 with or without Shift. Alt
// changes nothing.
std::string DesktopKeyText(int vk, int modifiers) {
    bool shift = modifiers & Shift, control = modifiers & Control;
    if (vk >= 'A' && vk <= 'Z') {
        if (control) return std::string(1, static_cast<char>(vk - 'A' + 1));
        return std::string(1, static_cast<char>(shift ? vk : vk - 'A' + 'a'));
    }
    // A digit with Shift matches no case below either and ends up with no text.
    if (vk >= '0' && vk <= '9' && !shift) return std::string(1, static_cast<char>(vk));
    switch (vk) {
    case VK_OEM_PLUS: return shift ? "+" : "=";  // US punctuation, Ctrl leaving it be
    case VK_OEM_MINUS: return shift ? "_" : "-";
    case VK_OEM_PERIOD: return shift ? ">" : ".";
    case VK_OEM_1: return shift ? ":" : ";";
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_TAB: return "\t";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\b";
    case VK_DELETE: return "\x7f";
    default: return {};
    }
}

namespace {

// A modifier's own bit is set in its key-down and already cleared in its key-up. Ctrl+Shift+S
// sends Shift down with 1, Control down with 3, S down and up with 3, Shift up with 2, Control up
// with 0.
void QueuePressEvents(int vk, int modifiers) {
    int held = 0;
    // modifier  its key
    const std::pair<int, int> kHeld[] = {{Shift, VK_SHIFT}, {Control, VK_CONTROL}, {Alt, VK_MENU}};
    for (auto [modifier, key] : kHeld)
        if (modifiers & modifier) QueueKeyEvent(host::Event::Type::KeyDown, key, {}, held |= modifier);
    QueueKeyEvent(host::Event::Type::KeyDown, vk, DesktopKeyText(vk, modifiers), modifiers);
    QueueKeyEvent(host::Event::Type::KeyUp, vk, {}, modifiers);
    for (auto [modifier, key] : kHeld)
        if (modifiers & modifier) QueueKeyEvent(host::Event::Type::KeyUp, key, {}, held &= ~modifier);
}

}  // namespace

void Press(int vk, int modifiers) {
    QueuePressEvents(vk, modifiers);
    PumpUntilIdle();
}

void QueuePress(int vk, int modifiers) { QueuePressEvents(vk, modifiers); }

int Beeps() { return host::BeepCount(); }

void QueueClose(HWND top) {
    host::Event ev;
    ev.type = host::Event::Type::Close;
    ev.hwnd = top;
    host::PendingEvents().push_back(ev);
}

// One event object serves twice, as push_back copies it. Deactivate has to be queued before
// Activate so the focus is lost before it is gained.
void QueueActivate(HWND top) {
    host::Event ev;
    if (HWND active = GetActiveWindow()) {
        ev.type = host::Event::Type::Deactivate;
        ev.hwnd = active;
        host::PendingEvents().push_back(ev);
    }
    ev.type = host::Event::Type::Activate;
    ev.hwnd = top;
    host::PendingEvents().push_back(ev);
}

void RequestClose(HWND top) {
    QueueClose(top);
    PumpUntilIdle();
}

// Keeps the top-left corner and the margins and changes just the inner size. With the window's
// left at 100 and a left margin of 8, a width of 400 gives an inner rectangle from 108 to 508. An
// unknown handle does nothing.
void HostResize(HWND top, int width, int height) {
    wm::Window* w = wm::Find(top);
    if (!w) return;
    host::Event ev;
    ev.type = host::Event::Type::Geometry;
    ev.hwnd = top;
    RECT inner{w->rect.left + w->margins.left, w->rect.top + w->margins.top, 0, 0};
    inner.right = inner.left + width;
    inner.bottom = inner.top + height;
    ev.inner = inner;
    ev.margins = w->margins;
    host::PendingEvents().push_back(ev);
    PumpUntilIdle();
}

void DesktopPlacesWindows(bool on) { host::PretendDesktopPlacesWindows(on); }

namespace {

// The pixels of a rectangle of the window (window coordinates) on its surface.
Image PixelsOf(wm::Window* w, const RECT& area) {
    Image out;
    wm::Window* top = wm::TopLevelOf(w);
    if (!top->surface) return out;
    POINT o = wm::SurfaceOrigin(w);
    const gdi::Surface& s = *top->surface;
    out.width = area.right - area.left;
    out.height = area.bottom - area.top;
    // Points the surface does not cover keep this value, which no RGB colour equals.
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, CLR_INVALID);
    const QImage* image = &s.image;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Coordinates are logical and the image is in device pixels. At a ratio of 2, logical
            // 10 reads device pixel 20, one sample of the block and no average.
            int sx = static_cast<int>((o.x + area.left + x) * s.dpr);
            int sy = static_cast<int>((o.y + area.top + y) * s.dpr);
            if (sx < 0 || sy < 0 || sx >= image->width() || sy >= image->height()) continue;
            QRgb p = image->pixel(sx, sy);
            // Repacked channel by channel, because a QRgb holds red in the high colour byte and a
            // COLORREF in the low one.
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = RGB(qRed(p), qGreen(p), qBlue(p));
        }
    return out;
}

}  // namespace

Image ClientPixels(HWND hwnd) {
    wm::Window* w = wm::Find(hwnd);
    return w ? PixelsOf(w, w->client) : Image{};
}

Image WindowPixels(HWND hwnd) {
    wm::Window* w = wm::Find(hwnd);
    return w ? PixelsOf(w, RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}) : Image{};
}

// Without a format argument QImage::save goes by the path's suffix, so the path should end in
// .png. CLR_INVALID has all bits set, so uncovered points come out white.
bool SavePng(HWND hwnd, const std::string& path, Area area) {
    Image img = area == Area::Window ? WindowPixels(hwnd) : ClientPixels(hwnd);
    if (img.width <= 0 || img.height <= 0) return false;
    QImage q(img.width, img.height, QImage::Format_RGB32);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            COLORREF c = img.At(x, y);
            q.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return q.save(QString::fromStdString(path));
}

void ScriptMessageBox(int answer) {
    wm::SetMessageBoxStandIn(MessageBoxStandIn);
    Scripted().messageBoxAnswers.push_back(answer);
}

std::vector<MessageBoxCall> MessageBoxCalls() { return Scripted().messageBoxCalls; }

void ScriptFileDialog(std::string path) {
    QueueFileDialogAnswer(comdlg::FileDialogAnswer{comdlg::FileDialogAnswer::Kind::Ok, std::move(path), 0});
}
void ScriptFileDialogCancel() { QueueFileDialogAnswer(comdlg::FileDialogAnswer{comdlg::FileDialogAnswer::Kind::Cancel, {}, 0}); }
void ScriptFileDialogFailure(DWORD error) {
    QueueFileDialogAnswer(comdlg::FileDialogAnswer{comdlg::FileDialogAnswer::Kind::Failure, {}, error});
}

std::vector<FileDialogCall> FileDialogCalls() { return Scripted().fileDialogCalls; }

int UnusedAnswers() {
    return static_cast<int>(Scripted().messageBoxAnswers.size() + Scripted().fileDialogAnswers.size() +
                            Scripted().printingAnswers.size());
}

// Each DC gets its own device with its own current job, while the jobs of all of them land in the
// one list PrintJobs returns.
HDC CreateRecordingPrinter(const PrinterSpec& device) {
    return gdi::CreatePrinterDC(std::make_shared<RecordingPrinter>(device));
}

std::vector<PrintJob> PrintJobs() { return Scripted().jobs; }

void ScriptPrintDialog(const PrintAnswer& a) {
    comdlg::PrintingAnswer answer;
    answer.kind = comdlg::PrintingAnswer::Kind::Ok;
    answer.queue = a.printer;
    answer.selection = a.selection;
    answer.collate = a.collate;
    answer.copies = a.copies;
    QueuePrinting(comdlg::PrintingDialogKind::Print, answer, a.device, a.pdfFile);
}
// A default-made PrintingAnswer serves as the cancel, here and for page setup, so its default kind
// must keep that meaning.
void ScriptPrintDialogCancel() { QueuePrinting(comdlg::PrintingDialogKind::Print, comdlg::PrintingAnswer{}); }
void ScriptPrintDialogFailure(DWORD error) {
    QueuePrinting(comdlg::PrintingDialogKind::Print, comdlg::PrintingAnswer::Failed(error));
}
void ScriptPageSetup(std::optional<RECT> margins, std::optional<std::string> printer) {
    comdlg::PrintingAnswer answer;
    answer.kind = comdlg::PrintingAnswer::Kind::Ok;
    answer.queue = std::move(printer);
    answer.margins = margins;
    QueuePrinting(comdlg::PrintingDialogKind::PageSetup, answer);
}
void ScriptPageSetupCancel() { QueuePrinting(comdlg::PrintingDialogKind::PageSetup, comdlg::PrintingAnswer{}); }

std::vector<PrintingDialogCall> PrintingDialogCalls() { return Scripted().printingCalls; }

void ClearScripts() {
    Scripted().printingAnswers.clear();
    Scripted().printingCalls.clear();
    Scripted().jobs.clear();
    Scripted().messageBoxAnswers.clear();
    Scripted().messageBoxCalls.clear();
    Scripted().fileDialogAnswers.clear();
    Scripted().fileDialogCalls.clear();
}

int FontsCreated() { return gdi::FontsCreated(); }
int LiveFonts() { return gdi::LiveFonts(); }
bool FontMatched(HGDIOBJ font) { return gdi::FontMatched(font); }
void ForgetFontMatches() { gdi::ForgetFontMatches(); }
void ShapeAllText(bool on) { gdi::ShapeAllText() = on; }
std::optional<bool> DrawsAsciiByCells(HDC dc) { return gdi::DrawsAsciiByCells(dc); }

// A display DC with its resolution overwritten; it stays a display DC in other respects.
HDC CreateDeviceDC(int pixelsPerInch) {
    HDC hdc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (gdi::DC* dc = gdi::FindDC(hdc)) dc->logPixels = pixelsPerInch;
    return hdc;
}

void FailWritesAfter(long long bytes, DWORD error) { kernel::FailFileWritesAfter(bytes, error); }

// The two enums are converted by number, so they must list the same calls in the same order.
// Comparing the last one catches an added or removed entry, not two swapped ones.
static_assert(static_cast<int>(FileCall::Rename) == static_cast<int>(kernel::FileCall::Rename));

void FailNextFileCall(FileCall call, int err) {
    kernel::FailNextFileCall(static_cast<kernel::FileCall>(static_cast<int>(call)), err);
}

void DelayNextFileCall(FileCall call, unsigned ms) {
    kernel::DelayNextFileCall(static_cast<kernel::FileCall>(static_cast<int>(call)), ms);
}

void UseUnnamedFiles(bool use) { kernel::UseUnnamedFiles(use); }

// The variables are switched before the registry forgets what it read, so its next read comes from
// the new folder. A write stop left by the previous test is lifted too.
std::string UseFreshSettingsFolder() {
    std::error_code ignored;
    if (!settingsFolders.current.empty()) std::filesystem::remove_all(settingsFolders.current, ignored);
    settingsFolders.current = MakeTempFolder();
    setenv("XDG_CONFIG_HOME", settingsFolders.current.c_str(), 1);
    setenv("XDG_STATE_HOME", (settingsFolders.current + "/state").c_str(), 1);
    reg::StopWritesAt(reg::WriteStop::None);
    reg::ForgetHive();
    return settingsFolders.current;
}

// Read from the environment at each call, so it follows the current folder; before the first
// UseFreshSettingsFolder it names the file in the process's folder.
std::string SettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return std::string(config ? config : "") + "/quillet/user.reg";
}

void StopRegistryWritesAt(RegistryStop stop) {
    reg::StopWritesAt(stop == RegistryStop::HalfWritten    ? reg::WriteStop::HalfWritten
                      : stop == RegistryStop::BeforeRename ? reg::WriteStop::BeforeRename
                                                           : reg::WriteStop::None);
}

void ForgetRegistry() { reg::ForgetHive(); }

bool WriteRegistryAtEnd() { return reg::WriteAtEnd(); }

}  // namespace seam
