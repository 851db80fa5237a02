// The text search behind Find and Find Next: a direct scan of the text cache
// from the selection, forward or backward, comparing character by character
// (a character of one byte folds by case, a longer one matches byte for
// byte). MatchAt tests one position; FindMatch walks the candidates and
// applies the test of the character before a whole word. cMainWnd's SearchText (search.cpp) ties them to
// the edit control and the Find record.
#pragma once

#include <platform/windows.h>

// 1 when the NUL-terminated pattern matches the text at this position (and,
// with wholeWord, no letter or digit follows it); 0 otherwise. The text's own
// NUL ends the comparison, so it never reads past the text.
int MatchAt(const char* text, const char* pattern, bool matchCase, bool wholeWord);

// Where a search with the Find record's flags (FR_DOWN, FR_MATCHCASE,
// FR_WHOLEWORD) finds the pattern in the NUL-terminated text of length
// `length`, starting from the selection (start, end); -1 when nowhere.
// Forward it starts at the selection's end, backward one byte before its start.
long FindMatch(const char* text, DWORD length, const char* pattern, DWORD start, DWORD end, DWORD flags);
