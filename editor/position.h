// The caret's line and column, shown in the status bar as the caret moves.
#pragma once

#include <platform/windows.h>

// The column after a line's first bytes: from 1, in characters, a tab one.
DWORD ColumnAfter(const char* line, DWORD bytes);
