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
        earlier_text_ = ini_file(path_).text();
        writer_.emplace(ini_file::from_text(earlier_text_));
    });
}

void set_listing::add(std::size_t position, const std::string& folder, const set_entry& entry) {
    attempt([&] {
        if (listed_.empty()) {
            folder_ = folder;
        }
        in_order_ = in_order_ && (listed_.empty() || listed_.back().position < position);
        listed_.push_back({position, entry});
        writer_->add_pair(folder_, entry);
        save(*writer_);
    });
}

void set_listing::finish() {
    // An earlier set is worth more than an empty one; where there was none, the empty set says
    // that the run took place (a shard without pairs still leaves its set).
    if (listed_.empty() && had_file_) {
        return;
    }
    attempt([&] {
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
        save(*writer_);
    });
}

void set_listing::save(const set_file_writer& writer) {
    if (pictures_ != nullptr) {
        pictures_->sync_all();
    }
    write_file_atomically(path_, writer.file().text());
}

file_error set_listing::failure_error() const {
    return unable_to_write_error(absolute_path(path_), failure_reason_);
}

template <typename Write> void set_listing::attempt(Write&& write) {
    if (!failure_.empty()) {
        return;
    }
    try {
        write();
    } catch (const std::exception& failure) {
        failure_ = format_message(messages::unable_to_write, absolute_path(path_));
        failure_reason_ = reason_of(failure);
    }
}

} // namespace plexa
