#pragma once

#include "batch/pair_step.h"
#include "cli/batch_run.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace plexa::cli {

enum class progress_style {
    bar,   // one line redrawn in place, for a person watching a terminal
    lines, // one line per pair, for logs and pipes
    none,  // failures only
};

// A bar when standard error is a terminal, lines otherwise, nothing when asked to be quiet.
progress_style progress_style_for_standard_error(bool quiet);

// How a batch goes, on `err`. A failed pair, and a pair's warning, are always reported, naming
// the pair.
class progress_report {
public:
    progress_report(std::ostream& err, progress_style style, std::size_t pair_count);

    void pair_finished(std::size_t index, const batch_pair& pair, const pair_report& outcome);

    // Ends the bar's line, so that what follows starts on a line of its own.
    void finish();

private:
    void draw_bar();
    void clear_bar();

    std::ostream& err_;
    progress_style style_;
    std::size_t pair_count_;
    std::size_t finished_ = 0;
    std::size_t bar_length_ = 0; // characters of the bar now shown
};

// The stages of one pair as they start, on `err`, as a bar redrawn in place for a person watching
// a terminal, or not at all: a script that reads standard error sees nothing of it. The bar is
// wiped when the pair is done (or fails), so that what follows reads as it would without it.
class stage_report {
public:
    // `output` is named on the writing stage; `aligning` says whether there is such a stage.
    stage_report(std::ostream& err, bool shown, std::string output, bool aligning);
    ~stage_report();
    stage_report(const stage_report&) = delete;
    stage_report& operator=(const stage_report&) = delete;

    void stage_started(pair_stage stage);
    void finish();

private:
    std::ostream& err_;
    bool shown_;
    std::string output_;
    std::size_t stage_count_;
    std::size_t started_ = 0;
    std::size_t bar_length_ = 0;
};

// "pair 3 (left.bmp right.bmp)", counting from 1 in the order given.
std::string pair_name(std::size_t index, const batch_pair& pair);

} // namespace plexa::cli
