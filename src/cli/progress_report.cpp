#include "cli/progress_report.h"

#include "cli/batch_command_messages.h"
#include "cli/cli_messages.h"
#include "platform/core/error.h"

#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plexa::cli {

namespace {

constexpr std::size_t bar_width = 30;

// "[#####.........] ", filled by `done` of `count`.
std::string filled_bar(std::size_t done, std::size_t count) {
    const std::size_t filled = count == 0 ? bar_width : done * bar_width / count;
    std::string bar = "[";
    bar.append(filled, '#');
    bar.append(bar_width - filled, '.');
    return bar + "] ";
}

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
                                    const pair_report& outcome) {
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
    std::string bar = filled_bar(finished_, pair_count_);
    bar += std::to_string(finished_) + "/" + std::to_string(pair_count_) + " pairs";
    err_ << '\r' << bar;
    bar_length_ = bar.size();
}

void progress_report::clear_bar() {
    if (bar_length_ != 0) {
        err_ << '\r' << std::string(bar_length_, ' ') << '\r';
        bar_length_ = 0;
    }
}

stage_report::stage_report(std::ostream& err, bool shown, std::string output, bool aligning)
    : err_(err), shown_(shown), output_(std::move(output)), stage_count_(aligning ? 4 : 3) {}

stage_report::~stage_report() {
    finish();
}

// The bar fills as stages end, the text names the one under way: "[##########....] 2/3 composing".
void stage_report::stage_started(pair_stage stage) {
    if (!shown_) {
        return;
    }
    ++started_;
    std::string text;
    switch (stage) {
    case pair_stage::reading:
        text = messages::stage_reading;
        break;
    case pair_stage::aligning:
        text = messages::stage_aligning;
        break;
    case pair_stage::composing:
        text = messages::stage_composing;
        break;
    case pair_stage::writing:
        text = format_message(messages::stage_writing, output_);
        break;
    }
    std::string line = filled_bar(started_ - 1, stage_count_);
    line += std::to_string(started_) + "/" + std::to_string(stage_count_) + " " + text;
    // A shorter line than the last leaves none of it behind.
    if (line.size() < bar_length_) {
        line.append(bar_length_ - line.size(), ' ');
    }
    err_ << '\r' << line;
    err_.flush();
    bar_length_ = line.size();
}

void stage_report::finish() {
    if (bar_length_ != 0) {
        err_ << '\r' << std::string(bar_length_, ' ') << '\r';
        err_.flush();
        bar_length_ = 0;
    }
}

} // namespace plexa::cli
