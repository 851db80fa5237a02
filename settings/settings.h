// What survives from one run to the next, per user: the three view flags and
// the main window's placement, as values under one registry key. Each routine
// opens the key, does its work and closes it again.
#pragma once

class cMainWnd;

// The constructor of the main window: the defaults, then what is stored.
void ReadSettings(cMainWnd& wnd);
// The destructor of the main window, first of all.
void WriteSettings(cMainWnd& wnd);
// Start-up: shows the window as it was left, or normally.
void RestorePlacement(cMainWnd& wnd);
// An agreed close, while the window still exists.
void SavePlacement(cMainWnd& wnd);
