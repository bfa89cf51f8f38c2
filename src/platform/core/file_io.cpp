#include "platform/core/file_io.h"

#include "platform/core/native_path.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#ifdef _WIN32
#include <cwchar>
#include <io.h>
#include <stdio.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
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

class file_kind_category : public std::error_category {
public:
    const char* name() const noexcept override { return "file kind"; }
    std::string message(int) const override { return "Not a regular file"; }
};

} // namespace

std::error_code not_regular_file_reason() {
    static const file_kind_category category;
    return {1, category};
}

opened_file open_regular_file(const std::string& utf8_path) {
#ifdef _WIN32
    // Windows names no FIFOs in the file system; its devices are told apart by their status.
    std::error_code failure;
    const auto status = std::filesystem::status(to_native_path(utf8_path), failure);
    if (!failure && std::filesystem::is_directory(status)) {
        return {nullptr, std::error_code(EISDIR, std::generic_category())};
    }
    if (!failure && std::filesystem::exists(status) &&
        !std::filesystem::is_regular_file(status)) {
        return {nullptr, not_regular_file_reason()};
    }
    file_handle stream(open_file(utf8_path, "rb"));
    if (stream == nullptr) {
        return {nullptr, std::error_code(errno != 0 ? errno : ENOENT, std::generic_category())};
    }
    return {std::move(stream), {}};
#else
    // Opening without blocking returns at once even for a FIFO nobody writes to; what was opened
    // is then asked what it is, so that no other file can take its place in between.
    const int descriptor = ::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {nullptr, std::error_code(errno, std::generic_category())};
    }
    const auto refuse = [descriptor](std::error_code reason) {
        ::close(descriptor);
        return opened_file{nullptr, reason};
    };
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return refuse(std::error_code(errno, std::generic_category()));
    }
    if (S_ISDIR(status.st_mode)) {
        return refuse(std::error_code(EISDIR, std::generic_category()));
    }
    if (!S_ISREG(status.st_mode)) {
        return refuse(not_regular_file_reason());
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return refuse(std::error_code(errno, std::generic_category()));
    }
    std::FILE* stream = ::fdopen(descriptor, "rb");
    if (stream == nullptr) {
        return refuse(std::error_code(errno, std::generic_category()));
    }
    return {file_handle(stream), {}};
#endif
}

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
