/*
 * Moves the batch options between their struct and one section of the settings file, handing the
 * struct's own initial value to the read as the fallback.
 */
#include "shell/stored_options.h"

#include "platform/core/ini_file.h"

namespace plexa {

namespace {

constexpr const char* batch_section = "batch";

} // namespace

batch_options read_batch_options(const ini_file& file) {
    batch_options options;
    options.align_each_pair = file.read_bool(batch_section, "align", options.align_each_pair);
    return options;
}

void write_batch_options(ini_file& file, const batch_options& options) {
    file.write_bool(batch_section, "align", options.align_each_pair);
}

} // namespace plexa
