#include "cli/progress_report.h"

#include "cli/batch_messages.h"
#include "platform/core/error.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plexa::cli {

namespace {

constexpr std::size_t bar_width = 30;

bool standard_error_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace

progress_style progress_style_for_standard_error(bool quiet) {
    if (quiet) {
        return progress_style::none;
    }
    return standard_error_is_terminal() ? progress_style::bar : progress_style::lines;
}

std::string pair_name(std::size_t index, const batch_pair& pair) {
    return "pair " + std::to_string(index + 1) + " (" + pair.left + " " + pair.right + ")";
}

progress_report::progress_report(std::ostream& err, progress_style style, std::size_t pair_count)
    : err_(err), style_(style), pair_count_(pair_count) {
    if (style_ == progress_style::bar) {
        draw_bar();
    }
}

// Strings here are built by appending: g++ 12 warns of an overlapping copy, wrongly, in
// "[" + std::to_string(...).
void progress_report::pair_finished(std::size_t index, const batch_pair& pair,
                                    const pair_outcome& outcome) {
    ++finished_;
    std::string counter = "[";
    counter += std::to_string(finished_) + "/" + std::to_string(pair_count_) + "] ";
    if (!outcome.written) {
        clear_bar();
        err_ << "plexa-cli: " << (style_ == progress_style::lines ? counter : std::string())
             << format_message(messages::batch_pair_failed, pair_name(index, pair))
             << outcome.failure << '\n';
    } else if (style_ == progress_style::lines) {
        err_ << counter << pair_name(index, pair) << ": "
             << format_message(outcome.skipped ? messages::batch_pair_skipped
                                               : messages::batch_pair_written,
                               outcome.output_path)
             << '\n';
    }
    if (outcome.written && !outcome.warning.empty()) {
        clear_bar();
        err_ << "plexa-cli: "
             << format_message(messages::batch_pair_warning, pair_name(index, pair))
             << outcome.warning << '\n';
    }
    if (style_ == progress_style::bar) {
        draw_bar();
    }
    err_.flush();
}

void progress_report::finish() {
    if (style_ == progress_style::bar && bar_length_ != 0) {
        err_ << '\n';
        bar_length_ = 0;
    }
    err_.flush();
}

void progress_report::draw_bar() {
    const std::size_t filled = pair_count_ == 0 ? bar_width : finished_ * bar_width / pair_count_;
    std::string bar = "[";
    bar.append(filled, '#');
    bar.append(bar_width - filled, '.');
    bar += "] " + std::to_string(finished_) + "/" + std::to_string(pair_count_) + " pairs";
    err_ << '\r' << bar;
    bar_length_ = bar.size();
}

void progress_report::clear_bar() {
    if (bar_length_ != 0) {
        err_ << '\r' << std::string(bar_length_, ' ') << '\r';
        bar_length_ = 0;
    }
}

} // namespace plexa::cli
