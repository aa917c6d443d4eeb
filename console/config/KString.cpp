#include "console/config/KString.h"

#include <cstring>

KString::KString() : text_(Duplicate("")) {}

KString::KString(const char* text) : text_(Duplicate(text)) {}

KString::KString(const KString& other) : text_(Duplicate(other.text_)) {}

KString::~KString() {
    delete[] text_;
}

KString& KString::operator=(const KString& other) {
    if (this != &other)
        *this = other.text_;
    return *this;
}

KString& KString::operator=(const char* text) {
    // Copy first: text may point into our own buffer.
    char* copy = Duplicate(text);
    delete[] text_;
    text_ = copy;
    return *this;
}

bool KString::operator==(const char* text) const {
    return std::strcmp(text_, text ? text : "") == 0;
}

char* KString::Duplicate(const char* text) {
    if (!text)
        text = "";
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
