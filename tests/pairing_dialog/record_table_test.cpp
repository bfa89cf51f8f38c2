/*
 * Runs pairs of picture files through the batch mode and checks the records it leaves: which
 * pictures stay in memory, what is written to disk and under which name, and how a failure is
 * counted. A test opens a plexa_session, creates its files, sets the check boxes and then calls
 * run_pairs, because the run reads those settings. The forms are reached through the globals
 * files_form and anaglyph_form, so the session has to stay open while records are looked at.
 * Results are compared with anaglyph_of, applied to the same two pictures.
 */
#include "camera_test_support.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/picture_file.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "platform/window/image_view.h"

#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::anaglyph_of;
using testing::child;
using testing::make_folder;
using testing::picture_files;
using testing::plexa_session;

bool exists(const std::string& path) {
    return std::filesystem::exists(to_native_path(path));
}

// The words are fixed; the details name the file in full, then what the reader really found.
void expect_resource_error(const message_box_request& box, const std::string& path) {
    EXPECT_EQ(box.text, "An exception has been raised, more than likely because of lack of memory");
    EXPECT_EQ(box.caption, "Resource error");
    EXPECT_EQ(box.buttons, message_box_buttons::ok);
    EXPECT_EQ(box.icon, message_box_icon::none);
    // The expected reason is worked out here, after the run, so the file at this path must still
    // be as the run found it.
    EXPECT_EQ(box.detail, path + "\n" + testing::reading_failure(path));
}

// Each pair a run takes becomes a record, as Process makes it: these cases give a run the
// pairs and the boxes and look at the records it leaves.
void run_pairs(std::vector<std::string> lefts, std::vector<std::string> rights) {
    // The lists have to be in place before the batch starts; the middle list stays empty.
    files_form->set_lists(std::move(lefts), {}, std::move(rights));
    files_form->show();
    testing::run_batch();
}

// What each combination of the two boxes leaves held, and whether the anaglyph was saved.
TEST(record_table, the_two_boxes_decide_what_is_freed_and_what_is_saved) {
    // The result is dropped only when both boxes are ticked, since the saved file then holds it.
    // With minimal_ram alone the sources go but the result stays, as it exists nowhere else.
    const struct {
        bool minimal_ram;
        bool save;
        bool sources_held;
        bool result_held;
    } cases[] = {
        {false, false, true, true},
        {false, true, true, true},
        {true, false, false, true},
        {true, true, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::Message() << "ram " << each.minimal_ram << ", save " << each.save);
        // A session for each round keeps boxes and records apart; the count of 1 below holds in
        // the later rounds only because of that.
        plexa_session session;
        const std::string folder = make_folder(session, "pairs");
        picture_files files;
        const std::string left = files.add(folder, "hall_l.bmp");
        const std::string right = files.add(folder, "hall_r.bmp");
        child<QCheckBox>(files_form, "ram_check")->setChecked(each.minimal_ram);
        child<QCheckBox>(files_form, "save_check")->setChecked(each.save);

        run_pairs({left}, {right});
        EXPECT_TRUE(session.boxes.shown().empty());
        // An assertion that stops the test, because at(0) throws for an entry that is not counted.
        ASSERT_EQ(files_form->records().count(), 1);
        const image_record& record = files_form->records().at(0);
        // Composed from the test's own pictures rather than from the record, which may have let
        // its sources go.
        const Bitmap expected = anaglyph_of(files[left], files[right]);
        EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture(), expected)
            << "a run shows every anaglyph";

        // These stop the test on a mismatch, so the pointers dereferenced below are known to be
        // set.
        ASSERT_EQ(record.left_picture != nullptr, each.sources_held);
        ASSERT_EQ(record.right_picture != nullptr, each.sources_held);
        if (each.sources_held) {
            EXPECT_EQ(*record.left_picture, files[left]);
            EXPECT_EQ(*record.right_picture, files[right]);
        }
        ASSERT_EQ(record.result_picture != nullptr, each.result_held);
        if (each.result_held) {
            EXPECT_EQ(*record.result_picture, expected);
        }
        // The name is the left one with "-plexa" before the extension. Folder strings are joined
        // to names without a separator, so they must already end in one.
        const std::string output = folder + "hall_l-plexa.bmp";
        ASSERT_EQ(exists(output), each.save);
        if (each.save) {
            EXPECT_EQ(read_picture_file(output), expected);
        }
    }
}

// The right picture's folder never decides where the anaglyph goes, and the file is of the kind
// the left name (and so the output name) speaks of.
TEST(record_table, a_saved_anaglyph_lies_beside_the_left_picture_in_its_format) {
    plexa_session session;
    const std::string left_folder = make_folder(session, "left");
    const std::string right_folder = make_folder(session, "right");
    const std::string left = left_folder + "photo.png";
    // The height matches the pictures that picture_files makes, one of which is the right side of
    // this pair.
    QImage png(24, picture_files::picture_height, QImage::Format_RGB888);
    png.fill(QColor(200, 120, 40));
    ASSERT_TRUE(png.save(QString::fromStdString(left), "PNG"));
    picture_files files;
    const std::string right = files.add(right_folder, "photo.bmp");
    child<QCheckBox>(files_form, "save_check")->setChecked(true);

    run_pairs({left}, {right});
    ASSERT_EQ(files_form->records().count(), 1);
    const image_record& record = files_form->records().at(0);
    EXPECT_EQ(record.output_folder, left_folder);
    EXPECT_EQ(record.output_name, "photo-plexa.png");
    const std::string output = left_folder + "photo-plexa.png";
    EXPECT_FALSE(exists(right_folder + "photo-plexa.png"));
    // The extension alone would not prove the format, so the signature is read. The hex escape
    // ends at P, which is no hex digit, giving the four bytes 0x89, P, N and G.
    EXPECT_EQ(testing::read_whole_file(output).substr(0, 4), "\x89PNG");
    const Bitmap written = read_picture_file(output);
    ASSERT_NE(record.result_picture, nullptr);
    EXPECT_EQ(written, *record.result_picture);
    // The left picture was not made by picture_files, so it is read back from disk. PNG and BMP
    // lose nothing, so the pixels can be compared exactly.
    EXPECT_EQ(written, anaglyph_of(read_picture_file(left), files[right]));
}

TEST(record_table, a_stereo_file_as_both_sides_is_composed_from_its_two_views) {
    plexa_session session;
    const std::string folder = make_folder(session, "trip");
    // The two views differ in every cell, so taking one view twice or swapping them would show.
    const Bitmap left = testing::grid_picture({"ABC", "DEF"});
    const Bitmap right = testing::grid_picture({"GHI", "JKL"});
    const std::string mpo = folder + "trip.mpo";
    testing::write_whole_file(
        mpo, testing::stereo_mpo(testing::encode_jpeg(left), testing::encode_jpeg(right)));
    child<QCheckBox>(files_form, "save_check")->setChecked(true);

    // The same path goes in on both sides; the record must still end up with two different
    // pictures.
    run_pairs({mpo}, {mpo});
    ASSERT_EQ(files_form->records().count(), 1);
    const image_record& record = files_form->records().at(0);
    // The output of an .mpo source is a plain .jpg, so here the extension is not carried over from
    // the left name.
    EXPECT_EQ(record.output_name, "trip-plexa.jpg");
    ASSERT_TRUE(record.left_picture && record.right_picture && record.result_picture);
    // JPEG changes pixels slightly, so the views are compared within a tolerance. The result is
    // composed in memory from the decoded views and has to match exactly.
    EXPECT_LE(testing::difference_from(*record.left_picture, {"ABC", "DEF"}), testing::close);
    EXPECT_LE(testing::difference_from(*record.right_picture, {"GHI", "JKL"}), testing::close);
    EXPECT_EQ(*record.result_picture, anaglyph_of(*record.left_picture, *record.right_picture));
    // FF D8 are the bytes every JPEG starts with; the pixels are not compared, as saving has
    // altered them again.
    EXPECT_EQ(testing::read_whole_file(folder + "trip-plexa.jpg").substr(0, 2), "\xFF\xD8");
}

TEST(record_table, a_picture_that_fails_is_reported_once_and_its_record_still_counts) {
    const struct {
        const char* name;
        bool left_exists;
        bool right_exists;
    } cases[] = {{"left missing", false, true}, {"right missing", true, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        plexa_session session;
        const std::string folder = make_folder(session, "pairs");
        picture_files files;
        // A missing side is only a name that is never created, so loading it has to fail.
        const std::string left =
            each.left_exists ? files.add(folder, "l.bmp") : folder + "missing_l.bmp";
        const std::string right =
            each.right_exists ? files.add(folder, "r.bmp") : folder + "missing_r.bmp";
        // Saving is switched on so that a missing output file means the run stopped before
        // writing.
        child<QCheckBox>(files_form, "save_check")->setChecked(true);

        run_pairs({left}, {right});
        ASSERT_EQ(session.boxes.shown().size(), 1u);
        expect_resource_error(session.boxes.shown()[0], each.left_exists ? right : left);
        ASSERT_EQ(files_form->records().count(), 1);
        const image_record& record = files_form->records().at(0);
        EXPECT_EQ(record.left_name, each.left_exists ? "l.bmp" : "missing_l.bmp");
        // The picture made for the failed load stays, empty; after a left failure the right one
        // is not even tried.
        ASSERT_NE(record.left_picture, nullptr);
        EXPECT_EQ(*record.left_picture, each.left_exists ? files[left] : Bitmap());
        if (each.left_exists) {
            ASSERT_NE(record.right_picture, nullptr);
            EXPECT_TRUE(record.right_picture->empty());
        } else {
            // Null means the load was never tried, while an empty picture means it was tried and
            // failed.
            EXPECT_EQ(record.right_picture, nullptr);
        }
        EXPECT_EQ(record.result_picture, nullptr);
        EXPECT_TRUE(testing::child<zoom_view>(anaglyph_form, "main_image")->picture().empty())
            << "nothing was composed";
        EXPECT_FALSE(exists(folder + "l-plexa.bmp"));
        EXPECT_TRUE(testing::browser_entries().empty());
    }
}

// An anaglyph that cannot be written leaves the count as it was, so the next record (here one
// of a set read in the browser) takes the same entry over, with nothing of the failed pair.
TEST(record_table, an_error_it_lets_out_leaves_the_count_and_the_entry_is_reused) {
    plexa_session session;
    const std::string folder = make_folder(session, "pairs");
    picture_files files;
    const std::string left = files.add(folder, "l.bmp");
    const std::string right = files.add(folder, "r.bmp");
    // A folder already bears the output's name, so both pictures load and compose but the file
    // cannot be written.
    std::filesystem::create_directory(to_native_path(folder + "l-plexa.bmp"));
    child<QCheckBox>(files_form, "save_check")->setChecked(true);

    run_pairs({left}, {right});
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    // This box carries the error icon, unlike the one for an unreadable picture, which has none.
    EXPECT_EQ(session.boxes.shown()[0].icon, message_box_icon::error);
    EXPECT_EQ(files_form->records().count(), 0);
    EXPECT_THROW(files_form->records().at(0), error) << "the entry is not counted";

    const std::string set = session.folder.file("later.plexa");
    // The set counts its images from 1, the records from 0. None of the pictures it names exists,
    // and the box count still at 1 at the end shows that reading the set reports nothing about
    // them.
    testing::write_whole_file(set, "[main]\npath=" + folder +
                                       "\ncount=1\n[image1]\nmain=x-plexa.bmp\nleft=x.bmp\nright="
                                       "y.bmp\n");
    // The answer to the file dialog is laid ready before the click that asks for it.
    session.dialogs.choose_file(set);
    testing::click_child(anaglyph_form, "mode_button"); // the set buttons show in batch mode
    testing::click_child(anaglyph_form, "plexa_button");
    EXPECT_EQ(files_form->records().count(), 1);
    const image_record& reused = files_form->records().at(0);
    EXPECT_EQ(reused.left_name, "x.bmp");
    // The failed pair had loaded its pictures into this entry, so any pointer left over would show
    // here.
    EXPECT_FALSE(reused.left_picture || reused.right_picture || reused.result_picture);
    EXPECT_EQ(session.boxes.shown().size(), 1u);
}

} // namespace
} // namespace plexa
