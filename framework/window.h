// Window objects. Every window the program makes belongs to an object derived
// from cWindow: the object names its window class, may adjust the class's
// registration once, and handles its window's messages. Create and CreateEx
// register an own class on first use with SharedWndProc as its procedure;
// SharedWndProc binds each new window to the object being created and hands
// every message to the object's WndProc.
#pragma once

#include <platform/windows.h>

class cWindow {
public:
    HWND hwnd;

    cWindow();
    virtual ~cWindow();
    cWindow(const cWindow&) = delete;
    cWindow& operator=(const cWindow&) = delete;

    virtual const char* ClassName();
    virtual void FillWndClass(WNDCLASSA& wc);
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND Create(cWindow* parent, const char* caption, DWORD style, int menuOrId, int x, int y, int width,
                int height);
    HWND CreateEx(cWindow* parent, const char* caption, DWORD style, DWORD exStyle, int menuOrId, int x, int y,
                  int width, int height);

private:
    HWND CreateCommon(cWindow* parent, const char* caption, DWORD style, DWORD exStyle, int menuOrId, int x,
                      int y, int width, int height, HBRUSH defaultBackground);
};

// Wrappers for the system's controls: the system registers and serves their
// classes, so their WndProc and DefaultProc are never called.
class cButton : public cWindow {
public:
    const char* ClassName() override;
};

class cStatic : public cWindow {
public:
    const char* ClassName() override;
};

class cEditBox : public cWindow {
public:
    const char* ClassName() override;
};

LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The object whose window is being created; still the last one afterwards.
extern cWindow* pCreating;
// The module handle, set first thing by WinMain.
extern HINSTANCE hInst;
