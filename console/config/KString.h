#pragma once

namespace console {

// Heap string; the text is never null. Empty texts share one static NUL so that the many empty
// values of a fresh record cost no allocation.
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
    void Release();

    char* text_;
};

} // namespace console
