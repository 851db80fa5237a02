// The main window: the editor's one top-level window and the record of the
// editing state. It makes the edit control, the toolbar and the status bar,
// lays them out on every resize, frames the edit control and routes the rest.
// Its window procedure is a table of one-line cases (mainwnd.cpp).
#pragma once

#include "bars/statusbar.h"
#include "bars/toolbar.h"
#include "files/ondisk.h"
#include "files/recovery.h"
#include "framework/window.h"
#include "gdi/font.h"

class cMainWnd : public cWindow {
public:
    cEditBox editBox;
    cStatusBar statusBar;
    cToolBar toolBar;
    cFont editFont;
    char filePath[260];
    char fileTitle[512];
    char findWhat[80];
    char replaceWith[80];
    char* textCache;
    int tabSize;
    int modified;
    int printSetupReady;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    PAGESETUPDLGA pageSetup;
    PRINTDLGA printDlg;
    FINDREPLACEA findReplace;
    int bToolbarVisible;
    int bStatusVisible;
    int bWrapText;

    cMainWnd();
    ~cMainWnd() override;

    const char* ClassName() override;
    void FillWndClass(WNDCLASSA& wc) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void LayoutChildren(int width, int height);

    // Commands and menu state (commands.cpp).
    LRESULT OnCommand(WORD code, WORD id, LPARAM lParam);
    void OnInitMenu();
    void OnEditNotify(WORD code);
    void DoUndo();
    void DoRedo();
    void DoCut();
    void DoCopy();
    void DoPaste();
    void DoSelectAll();
    void ToggleToolBar();
    void ToggleStatusBar();
    void RecreateEditBox();

    // Document state and prompts (document.cpp).
    void FetchText();
    char* AllocText(int length);
    void DropText();
    void UpdateTitle();
    int ErrorBox(const char* message);
    int QuerySave();
    bool saveAsked = false;  // QuerySave's question is on the screen
    void DoNew();

    // Document files (files/files.cpp).
    enum class LoadResult { Loaded, Missing, Refused };
    void DoOpen();
    void DoSave();
    void DoSaveAs();
    LoadResult LoadFile();
    void OpenDropped(HDROP drop);
    bool SaveFile();

    // The document's file changed on disk by another program (files/ondisk.cpp).
    DiskVersion diskVersion;      // as loaded or last saved
    DiskVersion diskTold;         // the version last told of, not told again
    bool diskTimesStuck = false;  // a write of ours left the file's time as it was
    bool diskAsking = false;
    bool diskCheckPosted = false;
    void NoteLoaded(HANDLE file, const char* bytes, DWORD size);
    void NoteAbsent();
    void NoteSaved(const char* bytes, DWORD size);
    void ForgetDiskVersion();
    bool MayReplaceOnDisk();
    void PostDiskCheck(WPARAM activation);
    void CheckDiskOnActivate();
    void Reload();
    // The recovery copy (files/recovery.cpp).
    cRecovery recovery;
    bool recoveryDue = false;  // a change waits for the timer
    bool discarded = false;    // No at the save prompt, and no change since
    RecoveryRecord RecoverySnapshot();
    void RecoveryDue();
    void OnRecoveryTimer();
    static bool IsRecoveryTimer(WPARAM id);
    void KeepRecoveryNow();
    void ForgetRecovery();
    LRESULT OnQueryEndSession(LPARAM lParam);
    void OnEndSession(WPARAM ending, LPARAM lParam);
    void OfferRecovery(const char* tail);
    void OfferRecoveryOf(const std::string& wanted);
    void RegisterRestart();

    // The command line (files/cmdline.cpp).
    void OpenFromCommandLine(const char* tail);
    void OpenPath(const char* name);

    // Page setup and print (print/).
    void InitPageSetup();
    void InitPrintDlg();
    void EnsurePrintSetup();
    void DoPageSetup();
    void DoPrint();
    void PrintText(PRINTDLGA& pd);
    int ExpandLine(char*& cursor, char* line, int width);

    // Find and text search (search/search.cpp).
    void InitFind();
    void ShowFind();
    void FindNext();
    void FindPrevious();
    void OnFindMsg(const FINDREPLACEA* fr);
    void SearchText(DWORD flags);
    bool PressFindNextInDialog(bool upward);
    bool findUpward = false;  // while Shift+F3 presses the dialog's Find Next

    // The About box (about/about.cpp).
    void ShowAbout();

    // The caret's line and column in the status bar (position.cpp); the
    // main loop calls it whenever its queue runs empty.
    void TrackCaret();
    // The caret last shown, and whether the text changed since.
    struct CaretSeen {
        DWORD caret;
        bool stale;
    } caretSeen{0, true};

private:
    LRESULT OnCreate();
    void OnPaint();
    void OnClose();
    LRESULT OnWinIniChange(WPARAM wParam, LPARAM lParam);
    void CreateEditControl();
    void ToggleBar(int& flag, HWND bar);
    void OpenNamed(const char* path);
};

// The registered message through which the Find dialog reports; 0 until registered.
extern UINT uFindMsg;
