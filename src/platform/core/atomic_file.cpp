#include "platform/core/atomic_file.h"

#include "platform/core/error.h"
#include "platform/core/file_io.h"
#include "platform/core/native_path.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plexa {

namespace {

namespace fs = std::filesystem;

// More links than this in a chain is a loop; the last one reached is then replaced.
constexpr int max_link_depth = 40;

// Short, so that a target name of any legal length still has room beside it.
std::string temporary_name() {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    std::string name = ".plexa-";
    for (int i = 0; i < 10; ++i) {
        name += digits[random() % 36];
    }
    return name;
}

fs::path follow_links(fs::path path) {
    std::error_code failure;
    for (int depth = 0; depth < max_link_depth && fs::is_symlink(path, failure); ++depth) {
        const fs::path link = fs::read_symlink(path, failure);
        if (failure) {
            break;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

#ifdef __linux__
// A file in `folder` with no name, nullptr when the system or the file system cannot make one.
std::FILE* open_unnamed(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(descriptor, "wb");
    if (stream == nullptr) {
        ::close(descriptor);
    }
    return stream;
}

// Gives the unnamed file behind `descriptor` the name `path`, which must not exist.
bool link_unnamed(int descriptor, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Without /proc, only a privileged process may link a descriptor directly.
    return errno == ENOENT && ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}
#endif

} // namespace

atomic_file::atomic_file(std::string target_path) : target_path_(std::move(target_path)) {
    const fs::path final_path = follow_links(to_native_path(target_path_));
    final_path_ = to_utf8(final_path);
    folder_ = to_utf8(final_path.has_parent_path() ? final_path.parent_path() : fs::path("."));

    std::error_code failure;
    const fs::file_status status = fs::status(final_path, failure);
    if (fs::is_directory(status)) {
        fail(file_step::create, EISDIR);
    }
    target_exists_ = fs::exists(status);
    if (target_exists_ && !fs::is_regular_file(status)) {
        open_special_target();
        return;
    }
    if (target_exists_) {
        // Replacing a file needs only a writable folder; a read-only target must stay so.
        constexpr auto any_write =
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if ((status.permissions() & any_write) == fs::perms::none) {
            fail(file_step::create, EACCES);
        }
#ifndef _WIN32
        struct stat target;
        if (::access(final_path_.c_str(), W_OK) != 0 || ::stat(final_path_.c_str(), &target) != 0) {
            fail(file_step::create, errno);
        }
        target_mode_ = target.st_mode & 0777;
        target_owner_ = target.st_uid;
        target_group_ = target.st_gid;
#endif
    }

#ifdef __linux__
    stream_ = open_unnamed(folder_);
    unnamed_ = stream_ != nullptr;
#endif
    if (stream_ == nullptr) {
        create_named_temporary();
    }
}

void atomic_file::create_named_temporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_path_ = to_utf8(to_native_path(folder_) / temporary_name());
        stream_ = open_file(temporary_path_, "wbx");
        if (stream_ != nullptr || errno != EEXIST) {
            break;
        }
    }
    if (stream_ == nullptr) {
        temporary_path_.clear();
        fail(file_step::create, errno);
    }
}

// A device or a FIFO has no folder entry of ours to swap: renaming over it would put a regular
// file in its place (/dev/null turned into a picture). A socket cannot be opened and is refused.
void atomic_file::open_special_target() {
    special_ = true;
    stream_ = open_file(final_path_, "wb");
    if (stream_ == nullptr) {
        fail(file_step::create, errno);
    }
}

atomic_file::~atomic_file() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_ && !temporary_path_.empty()) {
        remove_file(temporary_path_);
    }
}

void atomic_file::write(const void* bytes, std::size_t count) {
    if (count != 0 && std::fwrite(bytes, 1, count, stream_) != count) {
        fail(file_step::write, errno);
    }
}

void atomic_file::keep_target_attributes() {
#ifndef _WIN32
    if (!target_exists_) {
        return;
    }
    const int descriptor = ::fileno(stream_);
    // Only a privileged process may hand a file to another owner; failing that, the group may
    // still be kept. Neither failure stops the write.
    if (::fchown(descriptor, target_owner_, target_group_) != 0) {
        [[maybe_unused]] const int ignored =
            ::fchown(descriptor, static_cast<uid_t>(-1), target_group_);
    }
    if (::fchmod(descriptor, static_cast<mode_t>(target_mode_)) != 0) {
        fail(file_step::write, errno);
    }
#endif
}

void atomic_file::commit() {
    if (std::fflush(stream_) != 0) {
        fail(file_step::write, errno);
    }
    if (special_) {
        const bool synced = sync_file(stream_);
        const int sync_failure = errno;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!synced || !closed) {
            fail(file_step::write, synced ? errno : sync_failure);
        }
        committed_ = true;
        return;
    }
    keep_target_attributes();
    sync_group* const group = sync_group::of_this_thread();
    // Before the new file takes the name: a rename can reach the disk before the data it
    // names, and a power cut in between leaves the target empty.
    if (group == nullptr && !sync_file(stream_)) {
        fail(file_step::write, errno);
    }
#ifdef __linux__
    if (unnamed_) {
        const int descriptor = ::fileno(stream_);
        bool linked = !target_exists_ && link_unnamed(descriptor, final_path_);
        if (!linked) {
            if (!target_exists_ && errno != EEXIST) {
                fail(file_step::create, errno);
            }
            // linkat cannot replace a name: link beside the target, then rename over it.
            for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
                temporary_path_ = to_utf8(to_native_path(folder_) / temporary_name());
                linked = link_unnamed(descriptor, temporary_path_);
                if (!linked && errno != EEXIST) {
                    break;
                }
            }
            if (!linked) {
                temporary_path_.clear();
                fail(file_step::create, errno);
            }
        }
    }
#endif
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) {
        fail(file_step::write, errno);
    }
    if (!temporary_path_.empty()) {
        std::error_code failure;
        fs::rename(to_native_path(temporary_path_), to_native_path(final_path_), failure);
        if (failure) {
            throw file_error(file_step::create, target_path_, failure);
        }
    }
    committed_ = true;
    if (group != nullptr) {
        group->add(final_path_, folder_);
        return;
    }
    // The new name itself lives in the folder, and is only durable once the folder is.
    if (!sync_folder(folder_)) {
        fail(file_step::write, errno);
    }
}

namespace {

thread_local sync_group* thread_group = nullptr;

} // namespace

sync_group::member::member(sync_group& group) : previous_(thread_group) {
    thread_group = &group;
}

sync_group::member::~member() {
    thread_group = previous_;
}

sync_group* sync_group::of_this_thread() {
    return thread_group;
}

void sync_group::add(const std::string& file, const std::string& folder) {
    const std::lock_guard lock(mutex_);
    files_.push_back(file);
    if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
        folders_.push_back(folder);
    }
}

void sync_group::sync_all() {
    const std::lock_guard lock(mutex_);
    while (!files_.empty()) {
        if (!sync_file_at(files_.back())) {
            throw file_error(file_step::write, files_.back(), system_reason(errno));
        }
        files_.pop_back();
    }
    while (!folders_.empty()) {
        if (!sync_folder(folders_.back())) {
            throw file_error(file_step::write, folders_.back(), system_reason(errno));
        }
        folders_.pop_back();
    }
}

void atomic_file::fail(file_step step, int reason) const {
    throw file_error(step, target_path_, system_reason(reason));
}

void write_file_atomically(const std::string& target_path, const std::string& contents) {
    atomic_file file(target_path);
    file.write(contents.data(), contents.size());
    file.commit();
}

} // namespace plexa
