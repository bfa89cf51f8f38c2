#include "batch/set_listing.h"

#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

namespace plexa {

set_listing::set_listing(std::string path, sync_group* pictures)
    : path_(std::move(path)), pictures_(pictures) {
    attempt([&] {
        std::error_code unknown;
        had_file_ = std::filesystem::exists(to_native_path(path_), unknown) || unknown;
        std::error_code missing;
        const std::filesystem::file_status status =
            std::filesystem::status(to_native_path(path_), missing);
        earlier_text_ = ini_file(path_).text();
        writer_.emplace(ini_file::from_text(earlier_text_));
        // A set that cannot be written at all (its folder is missing or read-only, a folder
        // stands in its place) is known before the first pair rather than a write later, so that
        // the first pair listed meets the failure as it would writing the set itself. The new
        // file is dropped unnamed; a device or pipe is not opened before there is something to
        // write into it.
        if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
            std::filesystem::is_directory(status)) {
            atomic_file probe(path_);
        }
    });
    writing_ = std::jthread([this](std::stop_token stop) { write_as_listed(stop); });
}

set_listing::~set_listing() = default;

void set_listing::add(std::size_t position, const std::string& folder, const set_entry& entry) {
    const std::lock_guard lock(mutex_);
    if (!failure_.empty()) {
        return;
    }
    if (listed_.empty()) {
        folder_ = folder;
    }
    in_order_ = in_order_ && (listed_.empty() || listed_.back().position < position);
    listed_.push_back({position, entry});
    writer_->add_pair(folder_, entry);
    changed_.notify_all();
}

void set_listing::write_as_listed(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] {
        return finished_ || (pairs_written_ < listed_.size() && failure_.empty());
    })) {
        if (finished_) {
            const std::function<void()> done = std::move(finished_);
            lock.unlock();
            write_finished();
            done();
            return;
        }
        const std::size_t listing = listed_.size();
        const std::string text = writer_->file().text();
        lock.unlock();
        attempt([&] { save(text); });
        lock.lock();
        pairs_written_ = listing;
        changed_.notify_all();
    }
}

void set_listing::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pairs_written_ == listed_.size() || !failure_.empty(); });
}

void set_listing::finish() {
    // A write under way is finished; the pairs listed since go into this last one.
    writing_.request_stop();
    if (writing_.joinable()) {
        writing_.join();
    }
    write_finished();
}

void set_listing::finish_then(std::function<void()> done) {
    const std::lock_guard lock(mutex_);
    finished_ = std::move(done);
    changed_.notify_all();
}

void set_listing::write_finished() {
    std::string text;
    {
        const std::lock_guard lock(mutex_);
        // An earlier set is worth more than an empty one; where there was none, the empty set
        // says that the run took place (a shard without pairs still leaves its set).
        if (!failure_.empty() || (listed_.empty() && had_file_)) {
            return;
        }
        if (!in_order_) {
            std::stable_sort(listed_.begin(), listed_.end(),
                             [](const listed_pair& a, const listed_pair& b) {
                                 return a.position < b.position;
                             });
            writer_.emplace(ini_file::from_text(earlier_text_));
            for (const listed_pair& each : listed_) {
                writer_->add_pair(folder_, each.entry);
            }
        }
        writer_->finish();
        text = writer_->file().text();
    }
    attempt([&] { save(text); });
}

void set_listing::save(const std::string& text) {
    if (pictures_ != nullptr) {
        pictures_->sync_all();
    }
    write_file_atomically(path_, text);
}

std::size_t set_listing::pairs_listed() const {
    const std::lock_guard lock(mutex_);
    return listed_.size();
}

std::string set_listing::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

file_error set_listing::failure_error() const {
    const std::lock_guard lock(mutex_);
    return unable_to_write_error(absolute_path(path_), failure_reason_);
}

template <typename Write> void set_listing::attempt(Write&& write) {
    {
        const std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            return;
        }
    }
    try {
        write();
    } catch (const std::exception& failure) {
        const std::lock_guard lock(mutex_);
        failure_ = format_message(messages::unable_to_write, absolute_path(path_));
        failure_reason_ = reason_of(failure);
        changed_.notify_all();
    }
}

} // namespace plexa
