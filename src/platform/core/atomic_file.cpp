#include "platform/core/atomic_file.h"

#include "platform/core/error.h"
#include "platform/core/native_path.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace plexa {

namespace {

std::string temporary_name_for(const std::string& target_path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return target_path + ".tmp-" + std::to_string(stamp) + "-" + std::to_string(counter++);
}

} // namespace

atomic_file::atomic_file(std::string target_path)
    : target_path_(std::move(target_path)), temporary_path_(temporary_name_for(target_path_)) {
    // Refuse a target that is an existing folder before anything is created beside it.
    std::error_code ignored;
    if (std::filesystem::is_directory(to_native_path(target_path_), ignored)) {
        fail(std::strerror(EISDIR));
    }
    stream_ = std::fopen(temporary_path_.c_str(), "wb");
    if (stream_ == nullptr) {
        fail(std::strerror(errno));
    }
}

atomic_file::~atomic_file() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_) {
        std::remove(temporary_path_.c_str());
    }
}

void atomic_file::write(const void* bytes, std::size_t count) {
    if (count != 0 && std::fwrite(bytes, 1, count, stream_) != count) {
        fail(std::strerror(errno));
    }
}

void atomic_file::commit() {
    const bool flushed = std::fflush(stream_) == 0;
    const int saved_errno = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        fail(std::strerror(flushed ? errno : saved_errno));
    }
    std::error_code failure;
    std::filesystem::rename(to_native_path(temporary_path_), to_native_path(target_path_), failure);
    if (failure) {
        fail(failure.message());
    }
    committed_ = true;
}

void atomic_file::fail(const std::string& why) const {
    throw error("Cannot create file \"" + target_path_ + "\". " + why);
}

void write_file_atomically(const std::string& target_path, const std::string& contents) {
    atomic_file file(target_path);
    file.write(contents.data(), contents.size());
    file.commit();
}

} // namespace plexa
