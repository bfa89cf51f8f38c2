#pragma once

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace plexa {

// Writes a file so that the old content survives any failure: the bytes go to a new file in the
// target's folder, which replaces the target only on commit(). Without commit() the new file
// goes away and the target is untouched. The new file is synced before it takes the target's
// name and the folder after, so that once commit() returns a power cut can bring back neither
// the old content nor an empty or partial file (unless the thread has joined a sync_group).
//
// On Linux the new file has no name until commit() (O_TMPFILE), so a killed run leaves nothing
// behind; elsewhere it has a short temporary name, so that a target name of any legal length
// can be written. An existing target keeps its permission bits (and, where the system allows,
// its owner); one that is not writable is refused and stays as it is. A symbolic link is written
// through: the file it leads to is replaced, the link stays. Hard links to the old file keep
// the old content, as the new file replaces the name only.
//
// Only regular files are replaced. A target that exists as anything else (a device, a FIFO,
// after any links) is written into directly, as a shell's redirection would: it stays what it
// is, and a failure to write (a full device) is the error.
class atomic_file {
public:
    // Fails with the system's reason when the target cannot be written or the new file cannot
    // be created.
    explicit atomic_file(std::string target_path);
    ~atomic_file();
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    void write(const void* bytes, std::size_t count);
    // Flushes, closes and puts the new file in the target's place.
    void commit();

    const std::string& target_path() const { return target_path_; }

private:
    [[noreturn]] void fail(file_step step, int reason) const;
    void open_special_target();
    void create_named_temporary();
    void keep_target_attributes();

    std::string target_path_;    // as given, for messages
    std::string final_path_;     // the target, or the file its symbolic links lead to
    std::string folder_;         // final_path_'s folder, where the new file is made
    std::string temporary_path_; // the new file's name while it has one that is not final
    std::FILE* stream_ = nullptr;
    bool unnamed_ = false; // the new file has no name yet
    bool special_ = false; // the target is not a regular file and is written into directly
    bool target_exists_ = false;
    // The existing target's permission bits, owner and group (POSIX only).
    std::uint32_t target_mode_ = 0;
    std::uint32_t target_owner_ = 0;
    std::uint32_t target_group_ = 0;
    bool committed_ = false;
};

// Syncing each file as it is committed costs a batch of small pairs most of its time (two syncs
// a file, and a set file rewritten after every pair). Files committed on a thread that has
// joined a sync_group skip their own syncs; sync_all() then syncs all of them, and their
// folders, together. A batch calls it before it writes the set file that lists them, never
// after, so that a set on the disk never names a picture that a power cut could still take back.
class sync_group {
public:
    sync_group() = default;
    sync_group(const sync_group&) = delete;
    sync_group& operator=(const sync_group&) = delete;

    // While one lives, files committed on the thread that made it belong to `group`.
    class member {
    public:
        explicit member(sync_group& group);
        ~member();
        member(const member&) = delete;
        member& operator=(const member&) = delete;

    private:
        sync_group* previous_;
    };

    // Syncs every file committed in the group since the last call, then their folders. The
    // first failure is thrown as a file_error naming the file; the files not synced yet stay
    // pending.
    void sync_all();

    // For atomic_file: the group of the calling thread, or nullptr.
    static sync_group* of_this_thread();
    void add(const std::string& file, const std::string& folder);

private:
    std::mutex mutex_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
};

// Convenience for small files written in one go.
void write_file_atomically(const std::string& target_path, const std::string& contents);

} // namespace plexa
