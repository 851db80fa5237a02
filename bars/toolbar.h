// cToolBar: a flat bar of picture buttons. Each record is either a button that
// shows one cell of the image strip or a separator, a gap between groups.
// Buttons lie flat; the one under the pointer is drawn raised (hot), one held
// with the left button sunken, and letting go over the held button sends its
// command to the parent as WM_COMMAND. The platform gives no leave message, so
// a 200 ms timer notices the pointer leaving the bar and ends the hot state.
// Start reading at WndProc; pointer tracking is the second half of toolbar.cpp.
#pragma once

#include "framework/window.h"

// One row of a button table: strip cell, command id, kind (0 button, 1 separator).
struct ToolButtonDef {
    int image;
    int command;
    int kind;
};
static_assert(sizeof(ToolButtonDef) == 12, "a table row is three 32-bit integers");

// One laid-out record, in the bar's client coordinates.
struct ToolButton {
    int x;
    int y;
    int width;
    int height;
    int image;
    int command;
    int kind;
};

class cToolBar : public cWindow {
public:
    // State codes for DrawButton; any other code draws nothing.
    enum { Pressed = 1, Normal = 2, Hot = 3 };
    enum { Button = 0, Separator = 1 };

    ToolButton* buttons;  // owned, buttonCount records
    int buttonCount;
    int cellWidth;
    int cellHeight;
    int hotIndex;      // record under the pointer, -1 for none
    int pressedIndex;  // record the left button went down on and still holds, -1 for none
    UINT timerId;      // the hover timer while it runs, else 0
    int inCommand;     // 1 while the parent handles a command we sent
    HBITMAP hBitmap;   // the image strip, kept selected in hMemDC
    HGDIOBJ hOldBitmap;
    HDC hMemDC;

    cToolBar();
    ~cToolBar() override;

    const char* ClassName() override;
    void FillWndClass(WNDCLASSA& wc) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The image strip; a subclass may supply its own.
    virtual HBITMAP LoadImages();

    void SetButtons(const ToolButtonDef* table, int count);
    void LayoutButtons();
    int HitTest(int x, int y);
    void DrawButton(HDC hdc, int index, int state);
    void RedrawButton(int index, int state);
    int GetHeight();

private:
    LRESULT OnCreate();
    void OnDestroy();
    void OnSize();
    void OnPaint();
    void OnSettingChange();
    void OnTimer();
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void DrawHot(int index);
    BOOL OnGetAccPart(int index, ACCPART* part);
};
