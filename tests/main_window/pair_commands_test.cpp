/*
 * Drives the main window's commands for a pair of pictures by clicking its named buttons, with
 * file choices and message box answers queued in a test session beforehand. A queued answer has to
 * be in place before the click that asks for it. Each test then reads back the form's work images,
 * its corrections, the previews, the recorded dialog requests and boxes, or the bytes of the
 * exported file. The fixture writes two different pictures of equal size, so a mix-up of left and
 * right shows as unequal pixels. Loading, composing and exporting are separate steps, and several
 * tests check that one does not set off the next.
 */
#include "camera_test_support.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/bmp_codec.h"
#include "picture/picture_file.h"
#include "platform/core/native_path.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/image_view.h"
#include "window_test_support.h"

#include <QLineEdit>
#include <filesystem>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::click_child;
using testing::pixel;
using testing::pixel_at;
using testing::plexa_session;
using testing::write_test_picture;

// Both sides share this size, so a result narrower or lower than it measures how much the
// corrections cropped: a red x of 3 leaves 37 of the 40 columns.
constexpr std::int32_t width = 40;
constexpr std::int32_t height = 30;

class pair_commands : public ::testing::Test {
protected:
    // The two seeds make the pictures differ. The bitmaps kept here are the same ones that go to
    // disk, so a loaded side can be compared pixel for pixel.
    pair_commands()
        : window(*anaglyph_form), left(write_test_picture(file("left.bmp"), width, height, 1)),
          right(write_test_picture(file("right.bmp"), width, height, 2)) {
        // The file name is empty, so path_edit holds just the folder. The tests expect the load
        // and export dialogs to open with exactly this text.
        testing::child<QLineEdit>(&window, "path_edit")->setText(QString::fromStdString(file("")));
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    // The path is queued first because the click is what opens the dialog and takes the answer.
    // The button decides the side, so the same path can be loaded on either one.
    void load(const char* button, const std::string& path) {
        session.dialogs.choose_picture(path);
        click_child(&window, button);
    }

    void load_both() {
        load("left_button", file("left.bmp"));
        load("right_button", file("right.bmp"));
    }

    void click(const char* button) { click_child(&window, button); }

    std::int32_t red_x() const { return window.corrections().red_x_correction; }
    std::int32_t cyan_x() const { return window.corrections().cyan_x_correction; }

    // A composition goes to two places, the form's own result and the picture in main_image. Both
    // have to be empty, as a leak into one of them would already count as composing.
    bool nothing_composed() const {
        return window.result_work_image().empty() &&
               testing::child<zoom_view>(&window, "main_image")->picture().empty();
    }

    // Result column k shows left column k + left_offset and right column k + right_offset, on
    // the same row: the red byte from the left picture, green and blue from the right one.
    void expect_alignment(const Bitmap& red_source, const Bitmap& cyan_source, int left_offset,
                          int right_offset) const {
        // The offsets are source columns, not corrections. With red x at 3, result column 0 lies
        // where left column 0 meets right column 3, so the call passes 0 and 3.
        const Bitmap& result = window.result_work_image();
        // An empty result would let the loops below run zero times and pass. A failed ASSERT
        // leaves only this helper, and the calling test carries on with its next line.
        ASSERT_FALSE(result.empty());
        for (std::int32_t y = 0; y < result.height(); ++y) {
            for (std::int32_t k = 0; k < result.width(); ++k) {
                const pixel red = pixel_at(red_source, k + left_offset, y);
                const pixel cyan = pixel_at(cyan_source, k + right_offset, y);
                // The members of pixel are given in the order blue, green, red, so the left
                // picture's red byte comes last.
                ASSERT_EQ(pixel_at(result, k, y), (pixel{cyan.blue, cyan.green, red.red}))
                    << "column " << k << ", row " << y;
            }
        }
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), result)
            << "main_image shows a copy";
    }

    // Members are built in the order they are declared. The session has to come first, since the
    // form is reached through a global pointer and the two bitmaps are written into the session's
    // folder by the constructor.
    plexa_session session;
    Tanaglyph_form& window;
    Bitmap left;
    Bitmap right;
};

TEST_F(pair_commands, a_load_starts_in_path_edit_with_one_file_and_a_cancel_changes_nothing) {
    window.picture_dialog().multi_select = true; // as the pairing dialog leaves it
    load("left_button", file("left.bmp"));
    // Only the second click meets this cancel, as the first load has already used its own answer.
    // The left side should therefore still hold the picture from the first load.
    session.dialogs.cancel_pictures();
    click("left_button");

    // Both requests are recorded, the cancelled one too, so the loop checks that multi_select was
    // switched off and the folder offered each time.
    ASSERT_EQ(session.dialogs.picture_requests().size(), 2u);
    for (const auto& request : session.dialogs.picture_requests()) {
        EXPECT_FALSE(request.multi_select);
        EXPECT_EQ(request.file_name, file(""));
        EXPECT_EQ(request.filter, picture_filter());
    }
    EXPECT_TRUE(window.left_loaded());
    EXPECT_EQ(window.left_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
    EXPECT_TRUE(session.boxes.shown().empty());
    EXPECT_TRUE(nothing_composed());
}

TEST_F(pair_commands, a_file_that_does_not_load_gives_the_resource_error_and_keeps_what_was_there) {
    // The contents are plain text, so the file exists and can be opened but fails as a picture.
    // The missing.bmp load further down covers a file that is not there at all.
    testing::write_whole_file(file("notes.txt"), "not a picture");
    load("right_button", file("notes.txt"));
    EXPECT_FALSE(window.right_loaded()) << "a failed first load leaves the side unloaded";

    // The left side gets a good picture before its two failures. That separates a failed load that
    // keeps the old picture from one that clears the side.
    load("left_button", file("left.bmp"));
    load("left_button", file("notes.txt"));
    load("left_button", file("missing.bmp"));

    ASSERT_EQ(session.boxes.shown().size(), 3u);
    // The order follows the three failing loads: right with notes.txt, then left with notes.txt,
    // then left with missing.bmp. The good load in between adds no box, so index i matches box i.
    const std::string failed[] = {file("notes.txt"), file("notes.txt"), file("missing.bmp")};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& box = session.boxes.shown()[i];
        EXPECT_EQ(box.text,
                  "An exception has been raised, more than likely becauseof lack of memory");
        EXPECT_EQ(box.caption, "Resource error");
        EXPECT_EQ(box.buttons, message_box_buttons::ok);
        EXPECT_EQ(box.icon, message_box_icon::none);
        // The details name the file in full, then what the reader really found.
        EXPECT_EQ(box.detail, failed[i] + "\n" + testing::reading_failure(failed[i]));
    }
    // The loop compares the details with what the test support reports for the same file. This
    // line pins part of the wording itself, so a change on both sides at once would still be
    // noticed.
    EXPECT_NE(session.boxes.shown()[0].detail.find("Unsupported picture kind"), std::string::npos);
    EXPECT_TRUE(window.left_loaded());
    EXPECT_EQ(window.left_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
    EXPECT_TRUE(window.right_work_image().empty());
}

TEST_F(pair_commands, loading_a_side_again_replaces_its_picture_without_composing) {
    load("left_button", file("left.bmp"));
    // The right picture is loaded into the left side on purpose: its pixels differ from the first
    // one, so a stale left image cannot pass the comparison.
    load("left_button", file("right.bmp"));
    EXPECT_TRUE(window.left_loaded());
    EXPECT_EQ(window.left_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), right);
    EXPECT_TRUE(nothing_composed());
}

TEST_F(pair_commands, with_one_side_loaded_only_the_corrections_change) {
    load("right_button", file("right.bmp"));
    // Create needs both sides. With the left one missing it has to return quietly, without a
    // composition and, as the end of the test checks, without a message box.
    click("create_button");
    click("red_right_correction_button");
    click("cyan_up_correction_button");
    // Right and down count as positive, left and up as negative, so red right gives x = 1 and cyan
    // up gives y = -1.
    EXPECT_EQ(red_x(), 1);
    EXPECT_EQ(window.corrections().cyan_y_correction, -1);
    EXPECT_TRUE(nothing_composed());

    click("reset_button");
    EXPECT_EQ(red_x(), 0);
    EXPECT_EQ(window.corrections().cyan_y_correction, 0);
    EXPECT_TRUE(nothing_composed());

    // Swap leaves a half-loaded pair as it is: the picture stays on the right and the left side
    // remains empty.
    click("swap_button");
    EXPECT_TRUE(window.left_work_image().empty());
    EXPECT_EQ(window.right_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), right);

    // With a side missing, export opens no dialog and shows no message. That differs from a loaded
    // pair that has not been composed, where a box tells the user there is nothing to export.
    click("save_button");
    EXPECT_TRUE(session.dialogs.save_requests().empty());
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(pair_commands, create_composes_the_pair_into_the_result_and_main_image) {
    load_both();
    EXPECT_TRUE(nothing_composed()) << "loading composes nothing";
    click("create_button");
    EXPECT_EQ(window.result_work_image().width(), width);
    EXPECT_EQ(window.result_work_image().height(), height);
    expect_alignment(left, right, 0, 0);
}

TEST_F(pair_commands, each_nudge_moves_its_layer_by_one_pixel_and_composes) {
    const struct {
        const char* button;
        // A pointer to member lets one loop read whichever of the four corrections the button is
        // meant to change.
        std::int32_t layer_corrections::*correction;
        std::int32_t change;
        bool horizontal;
    } nudges[] = {
        {"red_up_correction_button", &layer_corrections::red_y_correction, -1, false},
        {"red_down_correction_button", &layer_corrections::red_y_correction, 1, false},
        {"red_left_correction_button", &layer_corrections::red_x_correction, -1, true},
        {"red_right_correction_button", &layer_corrections::red_x_correction, 1, true},
        {"cyan_up_correction_button", &layer_corrections::cyan_y_correction, -1, false},
        {"cyan_down_correction_button", &layer_corrections::cyan_y_correction, 1, false},
        {"cyan_left_correction_button", &layer_corrections::cyan_x_correction, -1, true},
        {"cyan_right_correction_button", &layer_corrections::cyan_x_correction, 1, true},
    };
    load_both();
    for (const auto& each : nudges) {
        // Reset brings the corrections back to zero before each nudge, so the expected change is
        // also the absolute value. Without it the nudges would add up and the crop would no longer
        // be one pixel.
        click("reset_button");
        click(each.button);
        EXPECT_EQ(window.corrections().*each.correction, each.change) << each.button;
        const Bitmap& result = window.result_work_image();
        // The crop does not depend on the sign: a step left or right costs one column and a step
        // up or down one row. The other dimension stays whole, so 40 by 30 becomes 39 by 30 or 40
        // by 29.
        EXPECT_EQ(result.width(), each.horizontal ? width - 1 : width) << each.button;
        EXPECT_EQ(result.height(), each.horizontal ? height : height - 1) << each.button;
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), result)
            << each.button;
    }
}

TEST_F(pair_commands, three_red_right_nudges_shift_the_red_layer_three_pixels) {
    load_both();
    for (int i = 0; i < 3; ++i) {
        click("red_right_correction_button");
    }
    EXPECT_EQ(red_x(), 3);
    EXPECT_EQ(window.result_work_image().width(), width - 3);
    // The red layer has moved 3 columns to the right, so the overlap starts at left column 0 and
    // right column 3 and is 37 columns wide.
    expect_alignment(left, right, 0, 3);
}

TEST_F(pair_commands, red_right_twice_then_cyan_right_three_times_rebases_to_red_0_cyan_1) {
    load_both();
    click("red_right_correction_button");
    click("red_right_correction_button");
    for (int i = 0; i < 3; ++i) {
        click("cyan_right_correction_button");
    }
    // The last nudge makes red 2 and cyan 3. The composition takes the common 2 off both, which
    // leaves red 0 and cyan 1 with the same distance between the layers.
    EXPECT_EQ(red_x(), 0);
    EXPECT_EQ(cyan_x(), 1);
    // This composition was still cropped by the 3 held before the rebasing, hence 37 columns. Cyan
    // lies one column further right than red, so result column 0 pairs left column 1 with right
    // column 0.
    EXPECT_EQ(window.result_work_image().width(), width - 3);
    expect_alignment(left, right, 1, 0);

    // Nothing is nudged here. Create starts from the rebased 0 and 1, so one column is lost
    // instead of three and the alignment stays the same.
    click("create_button");
    EXPECT_EQ(window.result_work_image().width(), width - 1) << "the rebased values crop less";
    expect_alignment(left, right, 1, 0);
}

TEST_F(pair_commands, reset_zeroes_the_corrections_and_composes) {
    load_both();
    // The two nudges touch different layers and axes. If reset zeroed the values without
    // composing, the shifted picture would still be there and fail the pixel check below.
    click("red_down_correction_button");
    click("cyan_left_correction_button");
    click("reset_button");
    EXPECT_EQ(window.corrections().red_y_correction, 0);
    EXPECT_EQ(cyan_x(), 0);
    expect_alignment(left, right, 0, 0);
}

TEST_F(pair_commands, swap_exchanges_the_pictures_but_not_the_composition_on_show) {
    load_both();
    click("red_right_correction_button");
    // These two are copies, taken before the swap. References into the form would follow a change
    // and compare equal to themselves.
    const Bitmap shown = testing::child<zoom_view>(&window, "main_image")->picture();
    const Bitmap result = window.result_work_image();

    click("swap_button");
    EXPECT_EQ(window.left_work_image(), right);
    EXPECT_EQ(window.right_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), left);
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), shown);
    EXPECT_EQ(window.result_work_image(), result);
    EXPECT_EQ(red_x(), 1) << "the corrections stay with their layer";

    click("create_button");
    // The sources are exchanged but red x is still 1, so the former right picture now supplies the
    // red layer and the column offsets stay 0 and 1.
    expect_alignment(right, left, 0, 1);
}

// Decodes the bytes as a bitmap whatever the file is called. That is needed for exports whose
// extension names another format, where the name says nothing reliable about the contents.
Bitmap decoded(const std::string& path) {
    const std::string bytes = testing::read_whole_file(path);
    Bitmap picture;
    decode_bmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), picture);
    return picture;
}

TEST_F(pair_commands, export_writes_a_24_bit_bitmap_for_an_extension_naming_no_other_format) {
    load_both();
    click("red_left_correction_button");
    // A batch item composed since shows in main_image; Export still writes this pair's result.
    Bitmap item_result;
    // The sides are passed the other way round, so this composition differs from the pair's own.
    // The ASSERT below confirms that main_image and the result really hold different pictures;
    // otherwise the export check would prove nothing.
    window.create_image(true, item_result, right, left);
    ASSERT_NE(testing::child<zoom_view>(&window, "main_image")->picture(),
              window.result_work_image());
    session.dialogs.choose_save_name(file("anaglyph.ico"));
    click("save_button");

    ASSERT_EQ(session.dialogs.save_requests().size(), 1u);
    EXPECT_EQ(session.dialogs.save_requests()[0].file_name, file(""));
    const std::string bytes = testing::read_whole_file(file("anaglyph.ico"));
    // A bitmap file starts with a 14-byte file header and a 40-byte info header, 54 bytes
    // together. The size is checked before byte 28, the low byte of the bit count, is read.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[28], 24) << "bits per pixel";
    EXPECT_EQ(decoded(file("anaglyph.ico")), window.result_work_image());
    EXPECT_EQ(window.result_work_image().width(), width - 1);
}

TEST_F(pair_commands, export_asks_before_it_replaces_a_file_and_no_returns_to_the_dialog) {
    load_both();
    click("create_button");
    testing::write_whole_file(file("taken.bmp"), "an original");
    const std::string question = file("taken.bmp") + " already exists.\nDo you want to replace it?";

    // No: the dialog opens again at the name that was taken; a cancel there keeps the file.
    session.dialogs.choose_save_name(file("taken")); // the default extension makes it taken.bmp
    // The answers are used in the order of events: the first name, No to the question, then the
    // cancel when the dialog opens again. Leaving out the cancel would leave the second dialog
    // without an answer.
    session.boxes.answer(message_box_result::no);
    session.dialogs.cancel_save();
    click("save_button");
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].text, question);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Confirm Save As");
    EXPECT_EQ(session.boxes.shown()[0].buttons, message_box_buttons::yes_no);
    EXPECT_EQ(session.boxes.shown()[0].icon, message_box_icon::warning);
    ASSERT_EQ(session.dialogs.save_requests().size(), 2u);
    EXPECT_EQ(session.dialogs.save_requests()[1].file_name, file("taken.bmp"));
    EXPECT_EQ(testing::read_whole_file(file("taken.bmp")), "an original");

    // No, then a free name: no further question.
    session.boxes.forget();
    // Only the boxes were forgotten, so the count below starts from zero again. One box in total
    // means that taken.bmp was asked about and free.bmp was not.
    session.dialogs.choose_save_name(file("taken.bmp"));
    session.boxes.answer(message_box_result::no);
    session.dialogs.choose_save_name(file("free.bmp"));
    click("save_button");
    EXPECT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(testing::read_whole_file(file("taken.bmp")), "an original");
    EXPECT_EQ(decoded(file("free.bmp")), window.result_work_image());

    // Yes replaces it.
    session.boxes.forget();
    session.dialogs.choose_save_name(file("taken.bmp"));
    session.boxes.answer(message_box_result::yes);
    click("save_button");
    EXPECT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(decoded(file("taken.bmp")), window.result_work_image());
}

TEST_F(pair_commands, a_stereo_file_chosen_with_either_button_loads_both_sides) {
    const testing::grid left_view = {"ABC", "DEF"};
    const testing::grid right_view = {"GHI", "JKL"};
    testing::write_whole_file(
        file("trip.mpo"),
        testing::stereo_mpo(testing::encode_jpeg(left_view), testing::encode_jpeg(right_view)));
    // JPEG is lossy, so the loaded sides cannot equal the grids exactly. The file is read once
    // here, checked to be close to the grids, and the decoded views then serve as the exact
    // expectation.
    const stereo_views views = read_stereo_file(file("trip.mpo"));
    ASSERT_LE(testing::difference_from(views.left, left_view), testing::close);
    ASSERT_LE(testing::difference_from(views.right, right_view), testing::close);

    for (const char* button : {"left_button", "right_button"}) {
        SCOPED_TRACE(button);
        // Each button gets a session of its own, so the second pass starts with both sides empty
        // and cannot pass on pictures left over from the first. The file itself stays in the
        // fixture's folder.
        plexa_session fresh;
        Tanaglyph_form& form = fresh.windows->main_window();
        fresh.dialogs.choose_picture(file("trip.mpo"));
        click_child(&form, button);
        EXPECT_TRUE(form.left_loaded());
        EXPECT_TRUE(form.right_loaded());
        EXPECT_EQ(form.left_work_image(), views.left);
        EXPECT_EQ(form.right_work_image(), views.right);
        EXPECT_EQ(testing::child<image_view>(&form, "left_image")->picture(), views.left);
        EXPECT_EQ(testing::child<image_view>(&form, "right_image")->picture(), views.right);
        EXPECT_TRUE(form.result_work_image().empty()) << "loading composes nothing";
        click_child(&form, "create_button");
        EXPECT_EQ(form.result_work_image(), testing::anaglyph_of(views.left, views.right));
        EXPECT_TRUE(fresh.boxes.shown().empty());
    }
}

TEST_F(pair_commands, a_stereo_file_that_does_not_read_changes_neither_side) {
    // The container is built with a single picture and a single attribute, so there is no second
    // view to fill the other side.
    testing::mpo_fixture one_picture;
    one_picture.pictures = {testing::encode_jpeg(testing::grid{"ABC", "DEF"})};
    one_picture.attributes = {testing::primary_disparity_image};
    testing::write_whole_file(file("single.mpo"), one_picture.bytes());
    // The left side is filled first because a stereo file writes to both sides. A read that failed
    // halfway could otherwise replace it without being noticed.
    load("left_button", file("left.bmp"));
    load("right_button", file("single.mpo"));

    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Resource error");
    EXPECT_TRUE(window.left_loaded());
    EXPECT_FALSE(window.right_loaded());
    EXPECT_EQ(window.left_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
    EXPECT_TRUE(window.right_work_image().empty());
}

TEST_F(pair_commands, export_writes_the_format_its_name_asks_for_at_the_windows_jpeg_quality) {
    load_both();
    click("create_button");
    const Bitmap& result = window.result_work_image();
    const struct {
        const char* name;
        // The hex escape in the PNG signature ends at the P, which is not a hex digit. The
        // upper-case TIFF entry checks that the case of the extension does not matter.
        std::string signature;
    } formats[] = {
        {"a.png", "\x89PNG"}, {"a.TIFF", "II*"}, {"a.tif", "II*"}, {"a.bmp", "BM"}, {"a.ico", "BM"},
    };
    for (const auto& each : formats) {
        session.dialogs.choose_save_name(file(each.name));
        click("save_button");
        const std::string bytes = testing::read_whole_file(file(each.name));
        EXPECT_EQ(bytes.substr(0, each.signature.size()), each.signature) << each.name;
        // The bitmap entries are skipped because a.ico carries an extension that does not match
        // its contents. It is decoded as a bitmap after the loop instead.
        if (each.signature != "BM") {
            EXPECT_EQ(read_picture_file(file(each.name)), result) << each.name << " is lossless";
        }
    }
    EXPECT_EQ(decoded(file("a.ico")), result);

    std::size_t sizes[2] = {};
    for (const int quality : {30, 95}) {
        // The quality is the settings file's, read as the window reads it at start.
        testing::write_whole_file(file("plexa.ini"),
                                  "[anaglyph]\njpeg_quality=" + std::to_string(quality) + "\n");
        // The form is already running, so the settings have to be read again after each rewrite of
        // the file for the new quality to take effect.
        window.load_settings();
        const std::string name = file("q" + std::to_string(quality) + ".JPG");
        session.dialogs.choose_save_name(name);
        click("save_button");
        const std::string bytes = testing::read_whole_file(name);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8") << quality;
        // The comparison serves as the index: quality 30 fills slot 0 and quality 95 fills slot 1.
        // Only the width is compared below, since JPEG does not return the exact pixels.
        sizes[quality == 95] = bytes.size();
        EXPECT_EQ(read_picture_file(name).width(), result.width());
    }
    EXPECT_LT(sizes[0], sizes[1]) << "the quality reaches the encoder";
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(pair_commands, export_gives_a_bare_name_the_bmp_extension) {
    load_both();
    click("create_button");
    session.dialogs.choose_save_name(file("anaglyph"));
    click("save_button");
    // The bare name must not appear on disk as well, which would be the case if the file were
    // written first and only the reported name extended.
    EXPECT_FALSE(std::filesystem::exists(to_native_path(file("anaglyph"))));
    EXPECT_EQ(decoded(file("anaglyph.bmp")), window.result_work_image());
}

TEST_F(pair_commands, export_before_any_composition_writes_nothing_and_says_so) {
    load_both();
    click("save_button");
    // The check for a result comes before the dialog, so the user is not asked for a name that
    // could not be used.
    EXPECT_TRUE(session.dialogs.save_requests().empty());
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].text, anaglyph_messages::nothing_to_export);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Plexa");
}

TEST_F(pair_commands, errors_of_a_command_reach_the_default_error_box) {
    // This picture has 20 rows against the left one's 30, so the composer asks for rows it does
    // not have and the command ends in an error.
    write_test_picture(file("short.bmp"), width, height - 10, 3);
    load("left_button", file("left.bmp"));
    load("right_button", file("short.bmp"));
    click("red_down_correction_button");
    EXPECT_EQ(window.corrections().red_y_correction, 1) << "the nudge is made before the error";

    // The name is queued early, but the picture load and Create below do not use it up; it waits
    // for the export. The folder does not exist, so writing there fails.
    session.dialogs.choose_save_name(file("missing folder") + path_separator + "out.bmp");
    // A right picture of full height replaces the short one, so Create succeeds and there is a
    // result to export. The second box then has to come from the write.
    load("right_button", file("right.bmp"));
    click("create_button");
    click("save_button");

    ASSERT_EQ(session.boxes.shown().size(), 2u);
    const auto& composer_error = session.boxes.shown()[0];
    EXPECT_EQ(composer_error.text, "Scan line index out of range.");
    EXPECT_EQ(composer_error.caption, "Plexa");
    EXPECT_EQ(composer_error.icon, message_box_icon::error);
    const auto& write_error = session.boxes.shown()[1];
    // Only the file name and the closing full stop are checked, which leaves the rest of the
    // message open.
    EXPECT_NE(write_error.text.find("out.bmp"), std::string::npos) << write_error.text;
    EXPECT_EQ(write_error.text.back(), '.');
    EXPECT_EQ(write_error.icon, message_box_icon::error);
}

} // namespace
} // namespace plexa
