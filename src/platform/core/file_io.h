#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace plexa {

// Every file the program opens or removes by name goes through these: paths are UTF-8 in the
// program, which Windows' narrow calls would read in the local code page.

// std::fopen on a UTF-8 path; nullptr with errno set on failure.
std::FILE* open_file(const std::string& utf8_path, const char* mode);

// std::remove on a UTF-8 path; false with errno set on failure.
bool remove_file(const std::string& utf8_path);

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// A file opened to be read, or why it was not.
struct opened_file {
    file_handle stream;
    std::error_code failure;
};

// Opens a file that holds what it is read for (a picture, a set, settings) to read in binary.
// Only a regular file is opened: a FIFO without a writer would block the reader for good and a
// device would feed it without end, so those (and sockets and folders) are refused without
// waiting on them, with not_regular_file_reason() (EISDIR for a folder).
opened_file open_regular_file(const std::string& utf8_path);

// "Not a regular file": why open_regular_file refuses a FIFO, a device or a socket.
std::error_code not_regular_file_reason();

// Puts what has been written to `stream` (flushed already) on the disk, not only in the
// system's cache, so that a power cut cannot take it back. False with errno set on failure. A
// file that has nothing to sync to (a device, a pipe) counts as synced.
bool sync_file(std::FILE* stream);

// The same for the file at `utf8_path`, written and closed before.
bool sync_file_at(const std::string& utf8_path);

// The same for the names in `utf8_folder`: a file created or renamed there stays so. Systems
// and file systems that cannot sync a folder count as synced.
bool sync_folder(const std::string& utf8_folder);

// Sees every sync as it happens; tests use it to tell when and what the program syncs.
class sync_watcher {
public:
    virtual ~sync_watcher() = default;
    virtual void file_synced(std::FILE* stream) = 0;
    virtual void folder_synced(const std::string& utf8_folder) = 0;
};

// Until called again; nullptr watches nothing. The caller keeps ownership.
void watch_syncs(sync_watcher* watcher);

} // namespace plexa
