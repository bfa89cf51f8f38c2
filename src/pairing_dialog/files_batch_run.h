#pragma once

#include "batch/batch_runner.h"
#include "batch/set_listing.h"
#include "pairing_dialog/files_form.h"

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plexa {

// A pair as delivered to this thread, with the copy of its anaglyph for the main window.
struct delivered_pair {
    pair_outcome outcome;
    Bitmap display;
};

// A run under way: the pairs it started with, whatever input does meanwhile, and the runner
// that reads, composes and writes them on threads of its own.
struct Tfiles_form::batch_run {
    std::vector<std::string> lefts;
    std::vector<std::string> rights;
    std::vector<std::string> entry_texts; // the left list's texts, shown in the browser
    layer_corrections corrections_at_start;
    bool auto_align = false;
    // Names the outputs: a wiggle's are animations.
    viewing_layout layout = viewing_layout::anaglyph;
    // The anaglyphs, synced together before each write of the set; outlives the runner.
    sync_group written;
    std::unique_ptr<set_listing> set;

    bool taking_done = false;   // the run takes no more pairs
    bool threads_ended = false; // the runner has nothing left to do
    bool set_finishing = false; // the set file's last write is under way
    bool ending = false;        // the program is ending: no box is opened
    // A box about a pair is open: the pairs after it wait for its answer.
    bool box_open = false;
    std::exception_ptr failure; // the error that ended the run, shown once it has finished

    // Pairs delivered by the runner's threads and not yet taken here, in pair order.
    std::mutex delivered_mutex;
    std::deque<delivered_pair> delivered;

    // The copy of each anaglyph that the main window shows is made on the runner's thread; the
    // picture it showed before comes back here to be made into the next copy.
    std::mutex display_mutex;
    Bitmap display_spare;

    // Last, so that it is destroyed first: its threads use the members above until they stop.
    std::unique_ptr<batch_runner> runner;
};

} // namespace plexa
