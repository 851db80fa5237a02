// The registry calls. A key handle names a table entry holding the key's path
// and the access it was opened with; the values themselves are read from the
// store afresh on every call, so another program's writes are seen at once.
// Start reading at RegCreateKeyExA.
#include <platform/registry.h>

#include <cstring>
#include <memory>

#include "kernel/handles.h"
#include "registry/store.h"

namespace {

// Holds the path as text, not a pointer into the hive, because a reload or a write by CommitChange
// replaces the hive's keys.
struct OpenKey {
    std::string path;
    REGSAM access = 0;
};

// Never freed, so handles still resolve while static destructors save their settings.
kernel::HandleTable<OpenKey>& Keys() {
    static auto* table = new kernel::HandleTable<OpenKey>;
    return *table;
}

bool IsRoot(HKEY key) { return key == HKEY_CURRENT_USER; }

// The path a handle names, "" for the root; false for a handle that is none.
bool PathOf(HKEY key, std::string* path, REGSAM* access) {
    if (IsRoot(key)) {
        path->clear();
        *access = KEY_ALL_ACCESS;
        return true;
    }
    OpenKey* open = Keys().Find(key);
    if (!open) return false;
    *path = open->path;
    *access = open->access;
    return true;
}

// The sub key's full path, parts checked: no empty part, no control bytes.
LSTATUS JoinPath(const std::string& base, LPCSTR subKey, std::string* out) {
    // A null sub key counts as empty, and both name the base key itself.
    std::string sub = subKey ? subKey : "";
    if (!sub.empty() && sub[0] == '\\') return ERROR_BAD_PATHNAME;
    // One closing backslash is forgiven: "A\B\" becomes "A\B", while "A\\" becomes "A\" and fails
    // below on its empty last part.
    if (!sub.empty() && sub.back() == '\\') sub.pop_back();
    std::size_t partStart = 0;
    // Runs one step past the end so the last part is measured too: in "A\BC" parts end at 1 and 4,
    // with lengths 1 and 2.
    for (std::size_t i = 0; i <= sub.size(); ++i) {
        if (i < sub.size() && sub[i] != '\\') {
            // Without the cast, bytes above 0x7F would be negative where char is signed, and be
            // refused as control bytes.
            if (static_cast<unsigned char>(sub[i]) < 0x20) return ERROR_INVALID_PARAMETER;
            continue;
        }
        // An empty sub key would look like one empty part here, hence the first test.
        if (!sub.empty() && (i == partStart || i - partStart > 255)) return ERROR_INVALID_PARAMETER;
        partStart = i + 1;
    }
    *out = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
    return reinterpret_cast<HKEY>(Keys().Add(std::make_unique<OpenKey>(OpenKey{path, access})));
}

// The stored spelling of a path, so a key opened in other case keeps its own.
std::string StoredSpelling(const std::string& path) {
    for (const reg::Key& k : reg::CurrentHive().keys) {
        if (reg::SameName(k.path, path)) return k.path;
        // A key may exist only as the start of a longer path: with just "Software\Scrivlet"
        // stored, "software" gives "Software". The backslash test keeps "Soft" from matching it.
        if (k.path.size() > path.size() && k.path[path.size()] == '\\' &&
            reg::SameName(k.path.substr(0, path.size()), path))
            return k.path.substr(0, path.size());
    }
    return path;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;  // nothing else is kept
    std::string base, path;
    REGSAM baseAccess;
    if (!PathOf(key, &base, &baseAccess)) return ERROR_INVALID_HANDLE;
    if (LSTATUS error = JoinPath(base, subKey, &path); error != ERROR_SUCCESS) return error;
    // A change may be run again later (see CommitChange): it owns what it uses.
    auto made = std::make_shared<bool>(false);
    // Opening an existing key skips CommitChange, so it neither takes the lock nor writes.
    if (!reg::CurrentHive().KeyExists(path)) {
        LSTATUS error = reg::CommitChange([path, made](reg::Hive& hive) {
            hive.MakeKey(path, made.get());
            // Another program may have made the key since the check above. Then this is false, the
            // change asks for no write, and the caller is told the key was opened.
            return *made;
        });
        if (error != ERROR_SUCCESS) return error;
    }
    *result = NewHandle(StoredSpelling(path), access);
    if (disposition) *disposition = *made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base, path;
    REGSAM baseAccess;
    if (!PathOf(key, &base, &baseAccess)) return ERROR_INVALID_HANDLE;
    if (LSTATUS error = JoinPath(base, subKey, &path); error != ERROR_SUCCESS) return error;
    if (!reg::CurrentHive().KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(StoredSpelling(path), access);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    std::string path;
    REGSAM access;
    if (!PathOf(key, &path, &access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    // The pointers taken here last only until the hive is next reloaded or changed, so the data is
    // copied out before returning.
    const reg::Key* k = reg::CurrentHive().FindKey(path);
    // A null name means the unnamed value. A key that exists only on the way to another has no
    // entry, so its values are reported as not found.
    const reg::Value* v = k ? reg::FindValue(*k, name ? name : "") : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Set before the size check, so the type is also known on ERROR_MORE_DATA.
    if (type) *type = v->type;
    DWORD size = static_cast<DWORD>(v->data.size());
    if (!dataSize) return ERROR_SUCCESS;
    // With five bytes stored and room for three, nothing is copied, *dataSize becomes 5 and the
    // caller can retry. Null data with a dataSize just asks for the size.
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (data && size) std::memcpy(data, v->data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    std::string path;
    REGSAM access;
    if (!PathOf(key, &path, &access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    // Copies the caller's bytes, since the change can run after this call has returned. They are
    // kept exactly as given, with no closing NUL added.
    reg::Value value{name ? name : "", type, std::vector<BYTE>(data, data + dataSize)};
    return reg::CommitChange([path, value](reg::Hive& hive) {
        bool made;
        // Makes the key again if it has gone from the file since the handle was opened.
        reg::Key& k = hive.MakeKey(path, &made);
        if (reg::Value* old = reg::FindValue(k, value.name)) {
            old->type = value.type;
            old->data = value.data;  // the first spelling of the name stays
        } else {
            k.values.push_back(value);
        }
        // Asks for a write even when the new value equals the old.
        return true;
    });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    std::string path;
    REGSAM access;
    if (!PathOf(key, &path, &access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::string valueName = name ? name : "";
    auto found = std::make_shared<bool>(false);
    LSTATUS error = reg::CommitChange([path, valueName, found](reg::Hive& hive) {
        reg::Key* k = hive.FindKey(path);
        if (!k) return false;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (reg::SameName(it->name, valueName)) {
                // The erase invalidates the iterator, so the loop must end here. One match is
                // enough because RegSetValueExA overwrites a name that exists.
                k->values.erase(it);
                *found = true;
                return true;
            }
        }
        return false;
    });
    if (error != ERROR_SUCCESS) return error;
    // CommitChange also succeeds when nothing changed, so only the flag tells a deleted value from
    // a missing one.
    return *found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCloseKey(HKEY key) {
    // The root has no table entry, so there is nothing to release.
    if (IsRoot(key)) return ERROR_SUCCESS;
    return Keys().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
