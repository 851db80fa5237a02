// The command line: one file name, quoted or not, optionally after the switch
// /p, which prints the file and ends the program without showing the window.
// Absolute paths begin with "/" here, so /p counts as the switch only when a
// blank, a double quote or the end of the tail follows it.
#include "files/cmdline.h"

#include <cstdio>
#include <cstring>

#include "editor/mainwnd.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* s) {
    while (IsBlank(*s)) ++s;
    return s;
}

bool IsPrintSwitch(const char* s) {
    if (s[0] != '/' || (s[1] != 'p' && s[1] != 'P')) return false;
    char after = s[2];
    return after == '\0' || IsBlank(after) || after == '"';
}

const char kUsage[] =
    "Usage: quillet [FILE]\n"
    "       quillet /p FILE\n"
    "\n"
    "Opens FILE, or an empty document, in the editor. With /p, prints FILE\n"
    "through the Print dialog and ends without showing the window.\n"
    "\n"
    "The view choices and the window's placement are kept in\n"
    "$XDG_CONFIG_HOME/quillet/user.reg (~/.config/quillet/user.reg when\n"
    "XDG_CONFIG_HOME is not set). Unsaved text is kept in\n"
    "$XDG_STATE_HOME/quillet/recovery/ and offered at the next start.\n";

}  // namespace

bool AnswerInfoRequest(const char* tail) {
    if (std::strcmp(tail, "--help") == 0) {
        std::fputs(kUsage, stdout);
    } else if (std::strcmp(tail, "--version") == 0) {
        std::fputs("Quillet 1.0\n", stdout);
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}

std::string CommandLineFile(const char* tail) {
    tail = SkipBlanks(tail);
    if (IsPrintSwitch(tail)) return {};
    if (*tail == '"') ++tail;
    const char* quote = std::strchr(tail, '"');
    return quote ? std::string(tail, quote) : std::string(tail);
}

void cMainWnd::OpenFromCommandLine(const char* tail) {
    tail = SkipBlanks(tail);
    if (!IsPrintSwitch(tail)) {
        OpenPath(tail);
        return;
    }
    OpenPath(SkipBlanks(tail + 2));
    DoPrint();
    // No close handling: no prompt, and the placement of a window never shown
    // is not saved. The destruction posts the quit that ends the loop.
    DestroyWindow(hwnd);
    hwnd = nullptr;
}

void cMainWnd::OpenPath(const char* name) {
    if (*name == '"') ++name;
    const char* quote = std::strchr(name, '"');
    std::size_t length = quote ? static_cast<std::size_t>(quote - name) : std::strlen(name);
    if (length == 0) return;  // "/p" alone: an empty, untitled document
    // Cutting a name too long for the path would open, or later overwrite,
    // some other file.
    bool fits = length < sizeof filePath;
    if (fits) {
        std::memcpy(filePath, name, length);
        filePath[length] = '\0';
        const char* slash = std::strrchr(filePath, '/');
        const char* title = slash ? slash + 1 : filePath;
        std::memcpy(fileTitle, title, std::strlen(title) + 1);
    } else {
        ErrorBox("Can't open file!");
    }
    // A name that exists nowhere is kept, so Save creates it. One that exists
    // but did not load is dropped: Save must not replace a file it never read.
    if (!fits || LoadFile() == LoadResult::Refused) {
        filePath[0] = '\0';
        fileTitle[0] = '\0';
    }
    UpdateTitle();
}
