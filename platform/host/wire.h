// The framing between the program and its dialog program: a message is a list
// of byte strings, the first naming what it is. On the pipe a message is its
// length in bytes, then each string as its length and its bytes; every length
// is four bytes, little-endian. Header-only: both programs compile it.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wire {

using Message = std::vector<std::string>;

// Anything larger is nonsense from a broken peer, not a dialog's answer.
constexpr std::uint32_t kMaxMessage = 1u << 20;

inline void PutLength(std::string& out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

inline std::uint32_t GetLength(const char* p) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return n;
}

inline std::string Encode(const Message& m) {
    std::string body;
    for (const std::string& s : m) {
        PutLength(body, static_cast<std::uint32_t>(s.size()));
        body += s;
    }
    std::string out;
    PutLength(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// Takes whole messages off the front of the bytes read so far.
class Reader {
public:
    void Feed(const char* data, std::size_t n) { buffer_.append(data, n); }

    // A message when one is whole; nothing while it is still coming. Sets
    // broken for bytes that are no message at all.
    std::optional<Message> Next() {
        if (broken_ || buffer_.size() < 4) return std::nullopt;
        std::uint32_t size = GetLength(buffer_.data());
        if (size > kMaxMessage) {
            broken_ = true;
            return std::nullopt;
        }
        if (buffer_.size() < 4 + std::size_t{size}) return std::nullopt;
        Message m;
        std::size_t at = 4, end = 4 + std::size_t{size};
        while (at < end) {
            if (end - at < 4) {
                broken_ = true;
                return std::nullopt;
            }
            std::uint32_t n = GetLength(buffer_.data() + at);
            at += 4;
            if (n > end - at) {
                broken_ = true;
                return std::nullopt;
            }
            m.emplace_back(buffer_, at, n);
            at += n;
        }
        buffer_.erase(0, end);
        if (m.empty()) {
            broken_ = true;
            return std::nullopt;
        }
        return m;
    }
    bool Broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

// Numbers travel as text, whatever the locale's decimal point.
inline std::string Num(long long v) { return std::to_string(v); }
inline std::string Num(int v) { return std::to_string(v); }
inline std::string Num(bool v) { return v ? "1" : "0"; }
inline std::string Num(double v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}
inline bool ToInt(const std::string& s, int* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}
inline bool ToDouble(const std::string& s, double* v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

}  // namespace wire
