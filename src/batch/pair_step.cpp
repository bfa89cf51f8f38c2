#include "batch/pair_step.h"

#include "align/pair_alignment.h"
#include "batch/batch_messages.h"
#include "compose/colour_matching.h"
#include "compose/output_kind.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"
#include "picture/picture_file.h"

namespace plexa {

std::string corrections_summary(const layer_corrections& corrections) {
    return "red_x=" + std::to_string(corrections.red_x_correction) +
           " red_y=" + std::to_string(corrections.red_y_correction) +
           " cyan_x=" + std::to_string(corrections.cyan_x_correction) +
           " cyan_y=" + std::to_string(corrections.cyan_y_correction);
}

std::string pair_summary(const Bitmap& result, const layer_corrections& corrections) {
    return pair_summary(result.width(), result.height(), corrections);
}

std::string pair_summary(std::int32_t width, std::int32_t height,
                         const layer_corrections& corrections) {
    return std::to_string(width) + "x" + std::to_string(height) + " " +
           corrections_summary(corrections);
}

view_style view_of(const pair_options& options) {
    return {options.glasses, options.method, options.layout};
}

viewing_layout layout_for_output(viewing_layout layout, const std::string& output_path) {
    return output_kind_for(output_path, layout).composed;
}

void load_pair_picture(const std::string& path, stereo_view view, Bitmap& picture) {
    // An empty picture is loaded straight into its own buffer; a full one would be kept intact
    // for the case of failure at the price of a new buffer, and a failed pair needs nothing kept.
    picture.resize(0, 0);
    read_picture_view(path, view, picture);
}

void load_pair_pictures(const pair_files& files, const pair_options& options,
                        pair_pictures& pictures) {
    run_in_parallel(2, options.threads, [&](std::size_t side) {
        if (side == 0) {
            load_pair_picture(files.left, stereo_view::left, pictures.left);
        } else {
            load_pair_picture(files.right, stereo_view::right, pictures.right);
        }
    });
}

namespace {

void tell(const pair_stage_report& stage_started, pair_stage stage) {
    if (stage_started) {
        stage_started(stage);
    }
}

// Shrinking an interleaved picture whole would average one eye's rows into the other's: held to
// a size, it is laid out again from its views shrunk first.
void hold_interleaved_to_size(const Bitmap& left, const Bitmap& right, const pair_options& options,
                              Bitmap& result) {
    const picture_size size = size_within(result.width(), result.height(), options.max_side);
    if (!interleaves_views(options.layout) ||
        size == picture_size{result.width(), result.height()}) {
        return;
    }
    layer_corrections corrections = options.corrections;
    Bitmap side_by_side;
    compose_resampled_view(left, right, options.resampling, corrections, side_by_side,
                           {options.glasses, options.method, viewing_layout::side_by_side},
                           options.corrected_pairs);
    lay_out_shrunk_views(side_by_side, size, options.layout, result, options.threads);
}

} // namespace

std::string compose_pair(const Bitmap& left, const Bitmap& right, pair_options& options,
                         Bitmap& result, const pair_stage_report& stage_started) {
    std::string note;
    if (options.auto_align) {
        tell(stage_started, pair_stage::aligning);
        alignment_result alignment = align_pair(left, right);
        options.corrections = alignment.corrections;
        options.resampling = alignment.resampling;
        note = std::move(alignment.message);
    }
    tell(stage_started, pair_stage::composing);
    Bitmap matched;
    if (options.match_colours) {
        colour_matched_right(left, right, options, matched);
    }
    const Bitmap& right_used = options.match_colours ? matched : right;
    compose_resampled_view(left, right_used, options.resampling, options.corrections, result,
                           view_of(options), options.corrected_pairs);
    hold_interleaved_to_size(left, right_used, options, result);
    return note;
}

void colour_matched_right(const Bitmap& left, const Bitmap& right, const pair_options& options,
                          Bitmap& matched) {
    // The two views side by side are the area both show, lined up, as the composition has it.
    layer_corrections corrections = options.corrections;
    Bitmap side_by_side;
    compose_resampled_view(left, right, options.resampling, corrections, side_by_side,
                           {options.glasses, options.method, viewing_layout::side_by_side});
    const stereo_views views = split_side_by_side(side_by_side);
    apply_levels(matched_levels(views.left, views.right), right, matched);
}

bool writes_two_views(const std::string& output_path, const pair_options& options) {
    return output_kind_for(output_path, options.layout).holds != output_holds::picture;
}

picture_size written_size(const Bitmap& result, const std::string& output_path,
                          const pair_options& options) {
    const std::int32_t views = writes_two_views(output_path, options) ? 2 : 1;
    return size_within(result.width() / views, result.height(), options.max_side);
}

void write_pair_result(const Bitmap& result, const std::string& output_path,
                       const pair_options& options) {
    if (options.refuse_empty_result && result.empty()) {
        throw error(format_message(batch_messages::empty_result,
                                   pair_summary(result, options.corrections)));
    }
    const bool two_views = writes_two_views(output_path, options);
    const picture_size size = written_size(result, output_path, options);
    const std::int32_t views = two_views ? 2 : 1;
    // compose_pair makes it within the size; one made before the size was chosen cannot be.
    if (interleaves_views(options.layout) && !two_views &&
        size != picture_size{result.width(), result.height()}) {
        throw error(format_message(
            batch_messages::interleaved_made_larger,
            {std::string(viewing_layout_label(options.layout)), std::to_string(options.max_side)}));
    }
    // Shrunk before the encoders, which take far longer over a large picture than the shrinking.
    // Two views side by side shrink as one picture to twice the width of each: the seam between
    // them falls on the edge of a result pixel, so each comes out exactly as if shrunk alone.
    Bitmap shrunk;
    const Bitmap* written = &result;
    if (!result.empty() && size != picture_size{result.width() / views, result.height()}) {
        area_downscale(result, {size.width * views, size.height}, shrunk, options.threads);
        written = &shrunk;
    }
    if (two_views) {
        const stereo_views split = split_side_by_side(*written);
        write_stereo_pair_file(split.left, split.right, output_path, options.write,
                               options.threads);
        return;
    }
    write_picture_file(*written, output_path, options.write, options.threads);
}

void check_pair_heights(const pair_files& files, const pair_pictures& pictures) {
    if (pictures.left.height() == pictures.right.height()) {
        return;
    }
    const auto described = [](const std::string& path, const Bitmap& picture) {
        return "\"" + path + "\" " + std::to_string(picture.height()) + " pixels";
    };
    throw error(format_message(batch_messages::heights_differ,
                               "(" + described(files.left, pictures.left) + ", " +
                                   described(files.right, pictures.right) + ")"));
}

void export_pair_result(const Bitmap& left, const Bitmap& right, const Bitmap& result,
                        const std::string& output_path, pair_options options) {
    // An .mpo holds the views whatever the layout on show.
    const viewing_layout needed = output_kind_for(output_path, options.layout).composed;
    if (needed == options.layout) {
        write_pair_result(result, output_path, options);
        return;
    }
    options.layout = needed;
    options.auto_align = false;
    Bitmap views;
    compose_resampled_view(left, right, options.resampling, options.corrections, views,
                           view_of(options), options.corrected_pairs);
    write_pair_result(views, output_path, options);
}

std::string run_pair_step(const pair_files& files, pair_options& options, pair_pictures& pictures,
                          const pair_stage_report& stage_started) {
    options.layout = layout_for_output(options.layout, files.output);
    tell(stage_started, pair_stage::reading);
    load_pair_pictures(files, options, pictures);
    if (options.name_unequal_heights) {
        check_pair_heights(files, pictures);
    }
    std::string note =
        compose_pair(pictures.left, pictures.right, options, pictures.result, stage_started);
    tell(stage_started, pair_stage::writing);
    // A spatial photo tells headsets its camera's field of view: the left picture's own where
    // its EXIF data gives one. Only this pair's file gets it.
    struct restored_fov {
        picture_write_options& write;
        double given = write.spatial_fov_degrees;
        ~restored_fov() { write.spatial_fov_degrees = given; }
    } fov{options.write};
    if (options.layout == viewing_layout::spatial && fov.given <= 0) {
        options.write.spatial_fov_degrees = picture_file_horizontal_fov(files.left).value_or(0);
    }
    write_pair_result(pictures.result, files.output, options);
    return note;
}

} // namespace plexa
