// The file that holds the current user's hive, $XDG_CONFIG_HOME/quillet/user.reg
// (~/.config when the variable is unset). Readers take the file as it is: it is
// only ever replaced whole. Writers take a lock file, read the newest file,
// change it, and rename a flushed new file over it, so programs writing at once
// keep each other's values and a crash leaves the old file or the new one.
#pragma once

#include <platform/registry.h>

#include <functional>
#include <string>

#include "registry/hive.h"

namespace reg {

// The folder the file lives in; empty when none can be named.
std::string StoreFolder();

// The hive as the file has it now. A file that cannot be read as a hive is
// set aside under a new name first, and the store starts empty.
const Hive& CurrentHive();

// Applies `change` to the newest hive under the lock and writes the result
// unless `change` returns false (nothing changed). Makes the folder first.
// When another program holds the lock past a short wait, the change is kept
// in memory (this program reads it at once) and written with the next write
// that gets the lock, or once when the program ends: so `change` may run
// again later and must own everything it uses.
LSTATUS CommitChange(const std::function<bool(Hive&)>& change);

}  // namespace reg
