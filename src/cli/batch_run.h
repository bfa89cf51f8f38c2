#pragma once

#include "compose/composer.h"
#include "picture/picture_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plexa::cli {

struct batch_pair {
    std::string left;
    std::string right;
};

// What plexa-cli tells of one pair: the runner's pair_outcome put into words at the command
// line's edge.
struct pair_report {
    bool written = false; // or up to date already, when skipped
    bool skipped = false;
    std::string output_path; // beside the left picture, also when the pair failed
    std::string failure;     // why, when it was not written
    std::string warning;     // what aligning the pair had to say, with auto_align
};

// Shard `number` of `count` does the pairs whose position p (from 0) in the list has
// p mod count = number - 1.
struct batch_shard {
    std::size_t number = 1;
    std::size_t count = 1;
};

struct batch_settings {
    layer_corrections corrections;
    // Each pair aligned on its own instead of the shared corrections.
    bool auto_align = false;
    bool match_colours = false; // pair_options::match_colours
    colour_method method = colour_method::colour;
    picture_write_options write; // each output's format follows its extension
    anaglyph_glasses glasses = anaglyph_glasses::red_cyan;
    // A wiggle's outputs are named .gif (see output_name).
    viewing_layout layout = viewing_layout::anaglyph;
    std::int32_t max_side = 0; // pair_options::max_side
    std::string set_file_path;
    unsigned jobs = 1;
    batch_shard shard;
    // A pair whose anaglyph is newer than both its pictures is not made again, but listed.
    bool skip_existing = false;
    // Called one pair at a time (on one of the run's threads), in the order the pairs finish,
    // with the pair's position in the whole list.
    std::function<void(std::size_t index, const pair_report&)> pair_finished;
};

struct batch_result {
    std::vector<pair_report> reports; // in the order of the shard's pairs
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::string set_file_failure; // empty when the set file was written
};

// The positions in a list of `count` pairs that `shard` does, in order.
std::vector<std::size_t> shard_positions(std::size_t count, const batch_shard& shard);

// Composes every pair of the shard into the output named after its left picture, the way the
// program's batch run does with "Save to disk": one set of corrections shared by all pairs, which
// the list's first pair composes with as given and every later pair with as the first
// composition rebased them (so also when the first pair fails, and in every shard alike); with
// auto_align each pair is aligned on its own instead, and nothing passes from one pair to the
// next. A stereo file named as both pictures of a pair gives its two views. Pairs
// run on `jobs` threads, each reusing its own pictures; pairs whose files overlap (one's output
// is another's picture or output) wait for each other in the given order, so the files written
// never depend on `jobs`. A pair that fails writes nothing and the others go on. The set file
// (folder: the shard's first left picture's) lists each pair written or skipped as soon as it
// finishes, and in the given order once the run ends; it is not touched until a pair is done, so
// a run in which every pair fails leaves an earlier set as it was. A set file that cannot be
// written is reported and the pairs go on.
batch_result run_batch(const std::vector<batch_pair>& pairs, const batch_settings& settings);

} // namespace plexa::cli
