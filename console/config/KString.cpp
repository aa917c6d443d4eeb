/*
 * Keeps each text in its own heap array, except that null and empty texts all point at one shared
 * static byte. Every pointer stored in text_ comes from Duplicate, and Release frees it unless it
 * is that shared byte, so both must test the same address.
 */
#include "console/config/KString.h"

#include <cstring>

namespace console {

namespace {
char emptyText[1] = {'\0'};
}

KString::KString() : text_(Duplicate("")) {}

KString::KString(const char* text) : text_(Duplicate(text)) {}

KString::KString(const KString& other) : text_(Duplicate(other.text_)) {}

KString::~KString() {
    Release();
}

void KString::Release() {
    if (text_ != emptyText)
        delete[] text_;
}

KString& KString::operator=(const KString& other) {
    // Without this test, self-assignment would only make a needless copy, since the other operator
    // copies before it releases.
    if (this != &other)
        *this = other.text_;
    return *this;
}

KString& KString::operator=(const char* text) {
    // Copy first: text may point into our own buffer.
    char* copy = Duplicate(text);
    Release();
    text_ = copy;
    return *this;
}

bool KString::operator==(const char* text) const {
    return std::strcmp(text_, text ? text : "") == 0;
}

char* KString::Duplicate(const char* text) {
    if (!text || !*text)
        return emptyText;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

} // namespace console
