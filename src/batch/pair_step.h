#pragma once

#include "align/resampled_pair_cache.h"
#include "align/pair_resampling.h"
#include "compose/area_downscale.h"
#include "compose/composer.h"
#include "picture/bitmap.h"
#include "picture/picture_file.h"
#include "picture/stereo_codec.h"

#include <cstdint>
#include <functional>
#include <string>

namespace plexa {

// How a pair is made: everything that shapes an anaglyph goes here, so that the window, its
// batch run and plexa-cli all make it the same way.
struct pair_options {
    // Rebased by composing, as compose_anaglyph does.
    layer_corrections corrections;
    // A bitmap file of a picture without pixels is refused by readers, ours too; the window
    // writes one all the same, plexa-cli reports the pair as failed instead.
    bool refuse_empty_result = false;
    // Each pair is aligned on its own before it is composed: its alignment replaces
    // `corrections`, so nothing is shared or rebased from one pair to the next.
    bool auto_align = false;
    // The right picture's levels are matched to the left one's, channel by channel, over the
    // area both views share (see matched_levels) before composing.
    bool match_colours = false;
    colour_method method = colour_method::colour;
    // The anaglyph file's format follows its name's extension; this is how it is encoded.
    picture_write_options write{};
    // Processor threads one pair may use: with two or more, its two pictures are read side by
    // side and a JPEG anaglyph is encoded in strips. What is made is the same either way.
    unsigned threads = 1;
    // Applied to the right picture before `corrections`, when it needs resampling.
    pair_resampling resampling{};
    // The composer's own message for pictures of different heights names no file: the window
    // keeps it, plexa-cli refuses such a pair first with one that names both files.
    bool name_unequal_heights = false;
    // The glasses `method` is for, and how the views are shown: view_of(*this).
    anaglyph_glasses glasses = anaglyph_glasses::red_cyan;
    viewing_layout layout = viewing_layout::anaglyph;
    // The longest side a written picture may have, in pixels; each view's in a file of the two
    // views (a wiggle, an .mpo file). A larger one is shrunk to it by area_downscale before it is
    // encoded, one within it is written as it is; an interleaved layout is composed within it
    // instead, from its views shrunk first. 0 for no limit.
    std::int32_t max_side = 0;
    // Where the window keeps its last corrected pair, so that composing it again does not
    // resample it; none for a batch, whose pairs are composed once each.
    resampled_pair_cache* corrected_pairs = nullptr;
};

// The stages of one pair, in the order the step goes through them; aligning only with
// pair_options::auto_align.
enum class pair_stage { reading, aligning, composing, writing };

// Told as each stage starts, on the thread that runs the step.
using pair_stage_report = std::function<void(pair_stage)>;

// The glasses, method and layout of `options`, as compose_view takes them.
view_style view_of(const pair_options& options);

// The layout a pair is composed in for `output_path`, as output_kind_for says: an .mpo file holds
// the two views, so it is made from them side by side, as is a wiggle's animation; other names
// keep `layout`. A wiggle under a name that cannot animate is an output_mismatch.
viewing_layout layout_for_output(viewing_layout layout, const std::string& output_path);

// The three files of one pair. The left picture is the left view of its file and the right
// picture the right view, so a stereo file named as both is a pair by itself.
struct pair_files {
    std::string left;
    std::string right;
    std::string output;
};

// The pictures one pair is made in. Kept from pair to pair, so that their buffers are reused:
// fresh memory for pictures of this size costs more than composing them.
struct pair_pictures {
    Bitmap left;
    Bitmap right;
    Bitmap result;
};

// The step in its three stages, for callers that report a stage's failure their own way or
// overlap stages of successive pairs. Pictures are read and written by path through
// picture_file, so every kind it knows works here.

// Reads one view of a picture file (a plain picture is both) into `picture`, reusing its buffer:
// what it held is lost, also on failure.
void load_pair_picture(const std::string& path, stereo_view view, Bitmap& picture);

// Reads the left view of files.left and the right view of files.right into `pictures`, side by
// side when options.threads allow; a failure of the left one is reported first.
void load_pair_pictures(const pair_files& files, const pair_options& options,
                        pair_pictures& pictures);

// Composes into `result` (resized in place) what view_of(options) shows, with
// options.corrections, which it rebases, the right picture corrected by options.resampling
// first; on an error the rebased corrections stay. With options.auto_align the pair's alignment
// first replaces options.corrections and options.resampling, and what the alignment says for the
// user (nothing matched, or a scene too deep to view comfortably) is returned; otherwise the
// return is empty. With options.match_colours the right picture is composed with its levels
// matched to the left one's (see colour_matched_right). `stage_started` hears of the aligning and
// the composing. An interleaved layout (rows, columns, checkerboard) larger than
// options.max_side is composed from its views shrunk to it, since shrinking it whole would mix
// the eyes.
std::string compose_pair(const Bitmap& left, const Bitmap& right, pair_options& options,
                         Bitmap& result, const pair_stage_report& stage_started = {});

// `right` with its levels matched to `left`'s over the area the two share once composed with
// options.corrections and options.resampling, into `matched`.
void colour_matched_right(const Bitmap& left, const Bitmap& right, const pair_options& options,
                          Bitmap& matched);

// Whether `output_path` holds the two views of `result` rather than `result` itself
// (output_kind_for): a wiggle, and anything named .mpo.
bool writes_two_views(const std::string& output_path, const pair_options& options);

// The size write_pair_result writes `result` in under `output_path`: `result`'s own, or held to
// options.max_side; for a file of the two views, the size of each.
picture_size written_size(const Bitmap& result, const std::string& output_path,
                          const pair_options& options);

// Writes the anaglyph in the format its name asks for, atomically: an error leaves an existing
// file intact. A wiggle, and anything named .mpo, is written from the two halves of `result`
// (composed side by side for it, see layout_for_output) as the animation or the stereo file.
// A picture larger than options.max_side is shrunk first (see written_size).
void write_pair_result(const Bitmap& result, const std::string& output_path,
                       const pair_options& options);

// Writes what `result` shows (composed from `left` and `right` by `options`) under `output_path`,
// as write_pair_result does; an .mpo name, which holds the two views whatever the layout, gets
// them composed again side by side from the same corrections.
void export_pair_result(const Bitmap& left, const Bitmap& right, const Bitmap& result,
                        const std::string& output_path, pair_options options);

// Corrections as plexa-cli prints them: "red_x=0 red_y=0 cyan_x=3 cyan_y=0".
std::string corrections_summary(const layer_corrections& corrections);

// A composition as plexa-cli reports it: "5x8 red_x=0 red_y=0 cyan_x=3 cyan_y=0".
std::string pair_summary(const Bitmap& result, const layer_corrections& corrections);
std::string pair_summary(std::int32_t width, std::int32_t height,
                         const layer_corrections& corrections);

// Pictures of different heights do not compose: refused with a message that names both files
// and their heights.
void check_pair_heights(const pair_files& files, const pair_pictures& pictures);

// The whole step: load both pictures, check their heights when asked to, compose (in
// layout_for_output, which options.layout then holds), write. Returns what compose_pair returns.
// `stage_started` hears of each stage as it starts.
std::string run_pair_step(const pair_files& files, pair_options& options, pair_pictures& pictures,
                          const pair_stage_report& stage_started = {});

} // namespace plexa
