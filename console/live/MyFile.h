#pragma once

#include <string>

namespace console {

// One output file of the data logger. Every Write goes straight to the file, whole or not at
// all, so a recording that ends abruptly keeps every line written before.
class MyFile {
public:
    // Creates the file for writing. Only mode "w" is known. The file must be new: a file or a
    // link already under that name is left alone and the create fails with EEXIST, so a link
    // planted in the data folder never redirects a recording.
    MyFile(const std::string& path, const std::string& mode);
    ~MyFile();
    MyFile(const MyFile&) = delete;
    MyFile& operator=(const MyFile&) = delete;

    // 0 when the file is open, 1 when it could not be created.
    int Status() const { return fd_ >= 0 ? 0 : 1; }

    // True only when the file is open and every byte of text went into it. A write that fails
    // part-way takes its bytes back out.
    bool Write(const std::string& text);
    // The whole file becomes `text`; false as for Write.
    bool Replace(const std::string& text);
    // The system's error number (errno) of the failed create or of the last failed write.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    long long size_ = 0;
};

} // namespace console
