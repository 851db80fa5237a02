// The X11 selections (CLIPBOARD and PRIMARY) as another program owns them,
// asked for without ever waiting long on that program. QClipboard waits
// seconds for an owner that has stopped answering, at every question; here
// the formats are asked for once per owner change and answered from memory,
// and text is fetched with a deadline. Off X11 (the offscreen tests, say)
// nothing here is active and the callers use QClipboard alone.
#pragma once

#include <optional>
#include <string>

namespace host::selection {

enum class Which { Clipboard, Primary };

// False off X11: callers then use QClipboard.
bool Active();
// From what the last owner announced (or is still to announce: then yes,
// so that a slow owner's text can still be pasted). Never waits on the owner.
bool MayHaveText(Which which);
// The owner's text as UTF-8; nothing when there is none or the owner did
// not hand it over within timeoutMs (each piece of a long transfer
// restarts the wait).
std::optional<std::string> FetchUtf8(Which which, int timeoutMs);

}  // namespace host::selection
