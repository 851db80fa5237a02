// The About box: the product line over a read-only information text and an
// OK button, built in code on cDialogBox. cMainWnd::ShowAbout runs it.
#pragma once

#include "framework/dialog.h"

class cAboutDialog : public cDialogBox {
public:
    cButton okButton;
    cStatic productLabel;
    cEditBox infoBox;

    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnCreate();
    LRESULT OnSize(LPARAM lParam);
};

// What the information text says, lines separated by CR LF.
extern const char kAboutInfo[];
