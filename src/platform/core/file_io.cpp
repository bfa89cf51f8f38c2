#include "platform/core/file_io.h"

#include "platform/core/native_path.h"

#include <atomic>
#include <cerrno>

#ifdef _WIN32
#include <cwchar>
#include <io.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace plexa {

namespace {

std::atomic<sync_watcher*> watcher{nullptr};

#ifndef _WIN32
// What fsync says of a file or folder that holds nothing it could put on a disk.
bool cannot_be_synced(int reason) {
    return reason == EINVAL || reason == EROFS || reason == ENOTSUP;
}
#endif

} // namespace

std::FILE* open_file(const std::string& utf8_path, const char* mode) {
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(to_native_path(utf8_path).c_str(), wide_mode.c_str());
#else
    return std::fopen(utf8_path.c_str(), mode);
#endif
}

bool remove_file(const std::string& utf8_path) {
#ifdef _WIN32
    return _wremove(to_native_path(utf8_path).c_str()) == 0;
#else
    return std::remove(utf8_path.c_str()) == 0;
#endif
}

bool sync_file(std::FILE* stream) {
    if (sync_watcher* watching = watcher.load()) {
        watching->file_synced(stream);
    }
#ifdef _WIN32
    return _commit(_fileno(stream)) == 0;
#else
    return ::fsync(::fileno(stream)) == 0 || cannot_be_synced(errno);
#endif
}

bool sync_file_at(const std::string& utf8_path) {
#ifdef _WIN32
    // Windows flushes a file only through a handle that may write to it.
    const file_handle stream(open_file(utf8_path, "r+b"));
#else
    const file_handle stream(open_file(utf8_path, "rb"));
#endif
    return stream != nullptr && sync_file(stream.get());
}

bool sync_folder(const std::string& utf8_folder) {
    if (sync_watcher* watching = watcher.load()) {
        watching->folder_synced(utf8_folder);
    }
#ifdef _WIN32
    // Windows puts a rename on the disk with the file system's own log; a folder cannot be
    // opened to sync it.
    return true;
#else
    const int descriptor = ::open(utf8_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = ::fsync(descriptor) == 0 || cannot_be_synced(errno);
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
    return synced;
#endif
}

void watch_syncs(sync_watcher* replacement) {
    watcher.store(replacement);
}

} // namespace plexa
