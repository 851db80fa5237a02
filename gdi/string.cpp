/*
 * Manages one heap block per string, made by NewBlock and freed by the destructor or by the method
 * that replaces it.
 */
#include "gdi/string.h"

#include <cstring>

namespace {

// With null text only the terminator is set; the caller fills the rest.
char* NewBlock(int length, const char* text) {
    char* block = new char[static_cast<std::size_t>(length) + 1];
    if (text) std::memcpy(block, text, static_cast<std::size_t>(length));
    block[length] = '\0';
    return block;
}

}  // namespace

cString::cString() : buffer(NewBlock(0, nullptr)), length(0) {}

// Members initialise in declaration order, buffer before length, so the buffer waits for the body,
// where length is set.
cString::cString(const char* text) : length(static_cast<int>(std::strlen(text))) { buffer = NewBlock(length, text); }

cString::cString(const cString& other) : buffer(NewBlock(other.length, other.buffer)), length(other.length) {}

cString::~cString() { delete[] buffer; }

cString& cString::operator=(const cString& other) {
    // Without this test, self-assignment would copy from the block just deleted.
    if (&other == this) return *this;
    delete[] buffer;
    length = other.length;
    buffer = NewBlock(length, other.buffer);
    return *this;
}

void cString::operator=(const char* text) {
    int newLength = static_cast<int>(std::strlen(text));
    char* block = NewBlock(newLength, text);  // before the old block goes: text may be in it
    delete[] buffer;
    buffer = block;
    length = newLength;
}

void cString::LoadFromWindow(HWND hwnd) {
    delete[] buffer;
    length = GetWindowTextLengthA(hwnd);
    if (length < 0) length = 0;
    buffer = NewBlock(length, nullptr);
    // The size counts the terminator: length 5 may use all 6 bytes.
    GetWindowTextA(hwnd, buffer, length + 1);
}
