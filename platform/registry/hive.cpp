// The registry's keys in memory and their text form (see hive.h for the format).
#include "registry/hive.h"

#include <platform/registry.h>

#include <cstdio>
#include <unordered_map>

namespace reg {
namespace {

// Keeps registry keys as a flat list of full paths, each with its values, and turns that list into
// text and back. Format writes the header, then a section per key, leaving the spelling of each
// value to AppendData. Parse goes line by line through ReadValueLine and ReadData, keeps what it
// can read and reports whether all of it was good. The writing and reading helpers come in pairs,
// so a change to one form needs the same change on the other side. Names match without regard to
// ASCII case but are stored as given.
const char kHeader[] = "Quillet user registry 1";

// ASCII letters alone, whatever the locale; bytes of UTF-8 sequences pass through unchanged.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------- writing

// Quoted, with backslash, quote and control bytes escaped so a line stays a line.
void AppendQuoted(std::string& out, const char* s, std::size_t n) {
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Text with exactly one NUL, at the end: the form RegSetValueExA is usually given.
bool IsPlainString(const Value& v) {
    // A string that lacks its NUL, or has a second one inside, must go out as hex, since the
    // quoted form could not bring back its exact bytes.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i)
        if (v.data[i] == 0) return false;
    return true;
}

// Picks the readable forms where they lose nothing and falls back to hex with the type number. A
// REG_DWORD that is not 4 bytes long, for one, is written as "hex(4):" and its bytes.
void AppendData(std::string& out, const Value& v) {
    char buf[16];
    if (v.type == REG_DWORD && v.data.size() == 4) {
        // Low byte first: 02 01 00 00 is written as dword:00000102. The top byte is cast before
        // the shift, as an int would overflow into its sign bit.
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
        return;
    }
    if (IsPlainString(v)) {
        AppendQuoted(out, reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        out += buf;
    }
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
        out += buf;
    }
}

// ---------------------------------------------------------------- reading

// A quoted text at s[*pos]; moves *pos past the closing quote.
bool ReadQuoted(const std::string& s, std::size_t* pos, std::string* out) {
    std::size_t i = *pos;
    if (i >= s.size() || s[i] != '"') return false;
    // Appends to *out as it goes, so a failed read can leave part of the text there; *pos moves on
    // success alone.
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        if (s[i] == '\\' || s[i] == '"') {
            *out += s[i];
        } else if (s[i] == 'x' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            *out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            // Skips the two digits, and the loop's own step then passes the second one: \x41 adds
            // 'A'.
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

// Pairs of digits with commas between, blanks allowed around the commas. "61, 00" gives two bytes;
// "61," fails because a comma must be followed by another pair.
bool ReadHexBytes(const std::string& s, std::vector<BYTE>* out) {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
    };
    skipBlanks();
    if (i == s.size()) return true;  // no data at all
    for (;;) {
        if (i + 1 >= s.size()) return false;
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<BYTE>(hi * 16 + lo));
        i += 2;
        skipBlanks();
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
        skipBlanks();
    }
}

bool ReadData(const std::string& s, Value* v) {
    if (!s.empty() && s[0] == '"') {
        std::size_t pos = 0;
        std::string text;
        // Nothing may follow the closing quote, or the whole value is refused.
        if (!ReadQuoted(s, &pos, &text) || pos != s.size()) return false;
        v->type = REG_SZ;
        v->data.assign(text.begin(), text.end());
        // Puts back the NUL that AppendData left out.
        v->data.push_back(0);
        return true;
    }
    if (s.rfind("dword:", 0) == 0) {
        // Six characters of prefix and exactly eight digits.
        if (s.size() != 14) return false;
        DWORD d = 0;
        for (std::size_t i = 6; i < 14; ++i) {
            int h = HexDigit(s[i]);
            if (h < 0) return false;
            d = d << 4 | static_cast<DWORD>(h);
        }
        v->type = REG_DWORD;
        v->data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                   static_cast<BYTE>(d >> 24)};
        return true;
    }
    if (s.rfind("hex:", 0) == 0) {
        v->type = REG_BINARY;
        return ReadHexBytes(s.substr(4), &v->data);
    }
    if (s.rfind("hex(", 0) == 0) {
        std::size_t close = s.find("):");
        // The type starts at index 4 and has one to eight digits, so it fits a DWORD: in "hex(2):"
        // the close is at 5.
        if (close == std::string::npos || close == 4 || close > 12) return false;
        DWORD type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            int h = HexDigit(s[i]);
            if (h < 0) return false;
            type = type << 4 | static_cast<DWORD>(h);
        }
        v->type = type;
        return ReadHexBytes(s.substr(close + 2), &v->data);
    }
    return false;
}

bool ReadValueLine(const std::string& line, Value* v) {
    std::size_t pos = 0;
    // A bare @ is the value with the empty name. A value really named "@" is written in quotes, so
    // the two stay apart. The line must not be empty, which Parse sees to.
    if (line[0] == '@') {
        pos = 1;
    } else if (!ReadQuoted(line, &pos, &v->name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    return ReadData(line.substr(pos + 1), v);
}

std::string Folded(std::string s) {
    for (char& c : s) c = Fold(c);
    return s;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

Value* FindValue(Key& key, const std::string& name) {
    // The cast is sound because the key came in as non-const.
    return const_cast<Value*>(FindValue(static_cast<const Key&>(key), name));
}

const Value* FindValue(const Key& key, const std::string& name) {
    for (const Value& v : key.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

Key* Hive::FindKey(const std::string& path) {
    return const_cast<Key*>(static_cast<const Hive*>(this)->FindKey(path));
}

const Key* Hive::FindKey(const std::string& path) const {
    for (const Key& k : keys)
        if (SameName(k.path, path)) return &k;
    return nullptr;
}

bool Hive::KeyExists(const std::string& path) const {
    if (path.empty()) return true;
    for (const Key& k : keys) {
        if (SameName(k.path, path)) return true;
        // A key also exists when a deeper one is listed: "A\B" makes "A" exist. The backslash test
        // keeps "AB" from doing the same.
        if (k.path.size() > path.size() && k.path[path.size()] == '\\' && SameName(k.path.substr(0, path.size()), path))
            return true;
    }
    return false;
}

// Lists the key if it has no entry of its own. *made stays false for a key that existed merely as
// the parent of a listed one, even though an entry is added for it now.
Key& Hive::MakeKey(const std::string& path, bool* made) {
    *made = false;
    if (Key* k = FindKey(path)) return *k;
    *made = !KeyExists(path);
    keys.push_back(Key{path, {}});
    return keys.back();
}

bool Parse(const std::string& text, Hive* hive) {
    hive->keys.clear();
    // Each section and value is found by its folded name, so a file of many
    // keys reads in one pass.
    std::unordered_map<std::string, std::size_t> keyAt;
    std::unordered_map<std::string, std::size_t> valueAt;  // key index, NUL, folded value name
    bool whole = true, headerSeen = false;
    std::size_t current = 0;
    bool inKey = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (!headerSeen) {
            headerSeen = true;
            if (line == kHeader) continue;
            // No continue here: this first line may itself be a section, so it goes on to be read
            // as one.
            whole = false;  // a mark before it, another program's file: read what reads
        }
        if (line[0] == '[') {
            // Cleared before the checks, so values under a bad section line are dropped instead of
            // landing in the key before it.
            inKey = false;
            if (line.back() != ']' || line.size() < 3) {
                whole = false;  // its values have no key to go to
                continue;
            }
            std::string path = line.substr(1, line.size() - 2);
            // A section that appears twice, in any case, continues the first one, and the path
            // keeps its first spelling.
            auto [it, added] = keyAt.try_emplace(Folded(path), hive->keys.size());
            if (added) hive->keys.push_back(Key{path, {}});
            current = it->second;
            inKey = true;
            continue;
        }
        Value v;
        // v is new for each line, so a half-read value is thrown away with it.
        if (!inKey || !ReadValueLine(line, &v)) {
            whole = false;
            continue;
        }
        Key& key = hive->keys[current];
        // The NUL ends the index: without it, value "2x" of key 1 and value "x" of key 12 would
        // share the id "12x".
        std::string id = std::to_string(current) + '\0' + Folded(v.name);
        auto [it, added] = valueAt.try_emplace(std::move(id), key.values.size());
        // For a repeated name the last line wins, but in the place of the first.
        if (added) key.values.push_back(std::move(v));
        else key.values[it->second] = std::move(v);
    }
    // Empty text, or nothing but comments, counts as not whole, since no header was seen.
    return whole && headerSeen;
}

std::string Format(const Hive& hive) {
    std::string out = kHeader;
    out += '\n';
    for (const Key& k : hive.keys) {
        // The blank line before each section is for the reader's eye; Parse skips it.
        out += "\n[" + k.path + "]\n";
        for (const Value& v : k.values) {
            if (v.name.empty()) out += '@';
            else AppendQuoted(out, v.name.data(), v.name.size());
            out += '=';
            AppendData(out, v);
            out += '\n';
        }
    }
    return out;
}

}  // namespace reg
