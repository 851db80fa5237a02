// The caret's line and column, shown in the status bar as the caret moves.
#pragma once

#include <platform/windows.h>

// Which end of the selection [start, end) holds the caret, judged from the
// selection before (the edit control tells only the ordered range): the end
// that moved is the caret's, the one that stayed is the anchor.
DWORD CaretAfter(DWORD oldStart, DWORD oldEnd, DWORD oldCaret, DWORD start, DWORD end);

struct TextPosition {
    DWORD line;    // from 1; CR LF, a lone CR and a lone LF each end a line
    DWORD column;  // from 1, in characters; a tab is one
};

// The position just after text's first length bytes.
TextPosition PositionAt(const char* text, DWORD length);
