// Everything the editor may call.
#pragma once

#include <platform/types.h>
#include <platform/kernel.h>
#include <platform/user.h>
#include <platform/gdi.h>
#include <platform/comdlg.h>
#include <platform/registry.h>
#include <platform/winmain.h>
#include <platform/shellapi.h>
#include <platform/shlobj.h>
#include <platform/accessibility.h>
