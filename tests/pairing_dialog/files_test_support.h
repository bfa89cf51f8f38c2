#pragma once

#include "picture/bitmap.h"
#include "window_test_support.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QListWidget;

// Shared by the pairing dialog's window tests: pictures on disk and what the windows show.

namespace plexa::testing {

// A folder of the session's temporary folder, created, ending in the native separator.
std::string make_folder(const plexa_session& session, const std::string& name);

// Pictures written as 24-bit BMP files, each with its own content, remembered by full path.
class picture_files {
public:
    static constexpr std::int32_t picture_height = 12;

    // Writes `name` in `folder` (which ends in a separator) and returns its full path.
    std::string add(const std::string& folder, const std::string& name);
    const Bitmap& operator[](const std::string& path) const { return pictures_.at(path); }

private:
    std::map<std::string, Bitmap> pictures_;
    int next_seed_ = 1;
};

// The anaglyph the main window's composer makes of a pair with all corrections zero.
Bitmap anaglyph_of(const Bitmap& left, const Bitmap& right);

// A browser entry of the main window: its text and the index of its record.
struct browser_entry {
    std::string text;
    std::int32_t record;
    friend bool operator==(const browser_entry&, const browser_entry&) = default;
};
std::vector<browser_entry> browser_entries();

std::vector<std::string> texts_of(const QListWidget* list);

// Runs `step` when a batch run has taken its next pair and is about to list it, as input between
// two pairs acts: inside the run's own handler, so the step runs no events itself (a click there
// is click_only).
void at_next_pending_step(std::function<void()> step);

// Presses Process and lets events be handled until the run has ended, as the program's loop
// does; a run that does not end within a generous time fails the test.
void run_batch();

} // namespace plexa::testing
