// The program's entry routine, called by the platform's start-up code with the
// command-line tail (the arguments after the program's name).
#pragma once

#include <platform/types.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int cmdShow);

// Called before the host starts, so it needs no display: true ends the program
// at once with exit code 0 (a request such as --help, answered on standard
// output).
bool WINAPI AnswerWithoutWindow(LPCSTR cmdLine);
