#pragma once

// Heap string; the text is never null (an empty string holds a single NUL).
class KString {
public:
    KString();
    KString(const char* text);
    KString(const KString& other);
    virtual ~KString();
    KString& operator=(const KString& other);
    // A null pointer gives the empty text.
    KString& operator=(const char* text);

    const char* c_str() const { return text_; }
    // Exact, case-sensitive byte comparison; lists of KString search with it.
    virtual bool operator==(const char* text) const;

private:
    static char* Duplicate(const char* text);

    char* text_;
};
