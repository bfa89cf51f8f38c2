#pragma once

namespace plexa {

class ini_file;

// Options the windows keep in the settings file beside the main section's keys, each group in
// a section of its own, so that the main section stays as it always was.

// The pairing dialog's batch run: section "batch".
struct batch_options {
    bool align_each_pair = false; // key "align"
};

// A missing section or key, or a value that is not an integer, reads as the default.
batch_options read_batch_options(const ini_file& file);
// Fails with "Unable to write to %s" when the file cannot be written.
void write_batch_options(ini_file& file, const batch_options& options);

} // namespace plexa
