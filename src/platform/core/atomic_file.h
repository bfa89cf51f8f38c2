#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace plexa {

// Writes a file so that the old content survives any failure: the bytes go to a temporary file
// in the target's folder, which replaces the target only on commit(). Without commit() the
// temporary file is removed and the target is untouched.
class atomic_file {
public:
    // Fails with the system's reason when the temporary file cannot be created.
    explicit atomic_file(std::string target_path);
    ~atomic_file();
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    void write(const void* bytes, std::size_t count);
    // Flushes, closes and renames over the target.
    void commit();

    const std::string& target_path() const { return target_path_; }

private:
    [[noreturn]] void fail(const std::string& what) const;

    std::string target_path_;
    std::string temporary_path_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

// Convenience for small files written in one go.
void write_file_atomically(const std::string& target_path, const std::string& contents);

} // namespace plexa
