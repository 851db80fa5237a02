// The user's keys and values in memory, and their text form on disk.
//
//   Quillet user registry 1
//
//   [Software\Halvornik Software\Scrivlet\1.0]
//   "bToolbarVisible"=dword:00000001
//   "WindowPlacement"=hex:2c,00,00,00,...
//   "name"="text"
//   "other"=hex(7):61,00,00
//
// A key per section, a value per line, `@` for a key's unnamed value. A
// string is written as text only when that gives back its exact bytes (one
// closing NUL); a dword only when it has four bytes; everything else as hex
// with its type. Key and value names compare without case and keep the case
// they were first written with.
#pragma once

#include <platform/types.h>

#include <string>
#include <vector>

namespace reg {

struct Value {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::string path;  // from the root, parts joined by backslashes
    std::vector<Value> values;
};

struct Hive {
    std::vector<Key> keys;

    Key* FindKey(const std::string& path);
    const Key* FindKey(const std::string& path) const;
    // A key exists when it has a section or lies on the way to one.
    bool KeyExists(const std::string& path) const;
    // The key as stored, made when missing; true when it was made.
    Key& MakeKey(const std::string& path, bool* made);
};

bool SameName(const std::string& a, const std::string& b);
Value* FindValue(Key& key, const std::string& name);
const Value* FindValue(const Key& key, const std::string& name);

// Reads every value that reads; false when a line did not (or the header is
// missing), so the file is damaged though the hive holds what could be kept.
bool Parse(const std::string& text, Hive* hive);
std::string Format(const Hive& hive);

}  // namespace reg
