#include "camera_test_support.h"
#include "platform/core/error.h"
#include "picture/exif_orientation.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plexa {
namespace {

using testing::close;
using testing::difference_from;
using testing::disparity_image;
using testing::encode_jpeg;
using testing::exif_block;
using testing::exif_signature;
using testing::grid;
using testing::large_thumbnail;
using testing::mp_entry;
using testing::mpo_fixture;
using testing::oriented_jpeg;
using testing::primary_disparity_image;
using testing::segment;
using testing::with_segments;

class camera_file_test : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = folder_.file(name);
        testing::write_whole_file(path, contents);
        return path;
    }

    template <typename Read> std::string message_of(Read&& read) {
        try {
            read();
        } catch (const error& failure) {
            return failure.what();
        }
        return "<no error>";
    }

    testing::temporary_folder folder_;
};

// How each orientation shows a picture stored as two rows of three blocks: row 0 is A B C.
const grid stored = {"ABC", "DEF"};
const std::vector<grid> shown = {
    {"ABC", "DEF"},     // 1: as stored
    {"CBA", "FED"},     // 2: mirrored left to right
    {"FED", "CBA"},     // 3: turned half round
    {"DEF", "ABC"},     // 4: mirrored top to bottom
    {"AD", "BE", "CF"}, // 5: row 0 is the left side, column 0 the top
    {"DA", "EB", "FC"}, // 6: row 0 is the right side, column 0 the top
    {"FC", "EB", "DA"}, // 7: row 0 is the right side, column 0 the bottom
    {"CF", "BE", "AD"}, // 8: row 0 is the left side, column 0 the bottom
};

TEST_F(camera_file_test, a_jpeg_is_shown_as_its_exif_orientation_says) {
    for (const bool big_endian : {false, true}) {
        for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
            const std::string path = write("o.jpg", oriented_jpeg(stored, orientation, big_endian));
            EXPECT_LE(difference_from(read_picture_file(path), shown[orientation - 1]), close)
                << "orientation " << orientation << (big_endian ? ", big-endian" : "");
        }
    }
}

// On a picture of odd size, exact to the pixel: the turns combine as the turns of a card do.
TEST(apply_orientation, turns_combine_exactly_on_pictures_of_odd_size) {
    Bitmap stored(7, 5);
    for (std::size_t i = 0; i < stored.byte_count(); ++i) {
        stored.data()[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const auto turned = [&stored](std::vector<int> orientations) {
        Bitmap picture = stored;
        for (const int orientation : orientations) {
            apply_orientation(picture, orientation);
        }
        return picture;
    };
    for (const int orientation : {2, 3, 4, 5, 7}) {
        EXPECT_EQ(turned({orientation, orientation}), stored) << orientation << " undoes itself";
    }
    EXPECT_EQ(turned({6, 8}), stored);
    EXPECT_EQ(turned({6, 6}), turned({3}));
    EXPECT_EQ(turned({2, 4}), turned({3}));
    EXPECT_EQ(turned({2, 8}), turned({5}));
    EXPECT_EQ(turned({2, 6}), turned({7}));
    EXPECT_EQ(turned({6}).width(), 5);
    EXPECT_EQ(turned({0}), stored);
    EXPECT_EQ(turned({9}), stored);
    EXPECT_NE(turned({2}), stored);
}

TEST_F(camera_file_test, missing_damaged_or_out_of_range_exif_reads_as_stored) {
    const std::string plain = encode_jpeg(stored);
    const std::string good = exif_block(6, false);
    const std::string bad_mark = exif_signature + "XX" + good.substr(8);
    std::string far_directory = good;
    far_directory[10] = '\x7F'; // the first directory's offset, low byte first
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no EXIF", ""},
        {"orientation 0", segment(0xE1, exif_block(0, false))},
        {"orientation 9", segment(0xE1, exif_block(9, true))},
        {"orientation 65535", segment(0xE1, exif_block(65535, false))},
        {"orientation stored as a long", segment(0xE1, exif_block(6, false, 4))},
        {"bad byte-order mark", segment(0xE1, bad_mark)},
        {"directory beyond the block", segment(0xE1, far_directory)},
        {"directory cut in the orientation entry",
         segment(0xE1, good.substr(0, 6 + 8 + 2 + 12 + 6))},
        {"header cut", segment(0xE1, good.substr(0, 10))},
        {"signature only", segment(0xE1, exif_signature)},
        {"not EXIF but XMP", segment(0xE1, "http://ns.adobe.com/xap/1.0/\0" + good.substr(6))},
        {"EXIF in the wrong segment", segment(0xE2, good)},
    };
    const Bitmap expected = read_picture_file(write("plain.jpg", plain));
    ASSERT_LE(difference_from(expected, stored), close);
    for (const auto& [what, segments] : cases) {
        const std::string path = write("damaged.jpg", with_segments(plain, segments));
        Bitmap picture;
        EXPECT_EQ(message_of([&] { read_picture_file(path, picture); }), "<no error>") << what;
        EXPECT_EQ(picture, expected) << what;
    }
}

// ---------------------------------------------------------------------------------------------
// MPO files

const grid left_view = {"ABC", "DEF"};
const grid right_view = {"GHI", "JKL"};
// Shown for a thumbnail: a complete small JPEG inside the first picture's EXIF block, start and
// end markers included, which a search for markers would take for a picture of its own.
const grid thumbnail = {"K"};

mpo_fixture camera_mpo(bool big_endian) {
    mpo_fixture mpo;
    mpo.pictures = {encode_jpeg(left_view), oriented_jpeg(right_view, 6, big_endian)};
    mpo.attributes = {primary_disparity_image, disparity_image};
    mpo.first_exif = exif_block(1, big_endian, 3, encode_jpeg(thumbnail));
    mpo.big_endian = big_endian;
    return mpo;
}

TEST_F(camera_file_test, an_mpo_reads_as_its_first_two_pictures_through_its_index) {
    mpo_fixture with_large_thumbnail = camera_mpo(false);
    with_large_thumbnail.pictures.insert(with_large_thumbnail.pictures.begin() + 1,
                                         encode_jpeg(thumbnail));
    with_large_thumbnail.attributes = {primary_disparity_image, large_thumbnail, disparity_image};
    mpo_fixture three_views = camera_mpo(true);
    three_views.pictures.push_back(encode_jpeg({"A"}));
    three_views.attributes.push_back(disparity_image);

    const std::vector<std::pair<const char*, mpo_fixture>> cases = {
        {"little-endian index", camera_mpo(false)},
        {"big-endian index", camera_mpo(true)},
        {"a large thumbnail between the views", with_large_thumbnail},
        {"a third picture", three_views},
    };
    const grid right_shown = {"JG", "KH", "LI"}; // its orientation 6 applied
    for (const auto& [what, mpo] : cases) {
        const std::string path = write("trip.MPO", mpo.bytes());
        ASSERT_TRUE(is_stereo_file(path));
        const stereo_views views = read_stereo_file(path);
        EXPECT_LE(difference_from(views.left, left_view), close) << what;
        EXPECT_LE(difference_from(views.right, right_shown), close) << what;

        Bitmap left;
        Bitmap right;
        read_picture_view(path, stereo_view::left, left);
        read_picture_view(path, stereo_view::right, right);
        EXPECT_EQ(left, views.left) << what;
        EXPECT_EQ(right, views.right) << what;
        EXPECT_EQ(read_picture_file(path), views.left) << what << ": a plain read gives the left";
    }
}

TEST_F(camera_file_test, an_mpo_without_two_good_pictures_is_refused_naming_the_file) {
    const std::string plain = encode_jpeg(left_view);
    mpo_fixture one_picture;
    one_picture.pictures = {plain};
    one_picture.attributes = {primary_disparity_image};
    mpo_fixture only_thumbnails = camera_mpo(false);
    only_thumbnails.attributes[1] = large_thumbnail;
    mpo_fixture cut = camera_mpo(false);
    const auto tampered = [](std::function<void(std::vector<mp_entry>&)> change) {
        mpo_fixture mpo = camera_mpo(false);
        mpo.tamper = std::move(change);
        return mpo.bytes();
    };
    mpo_fixture too_many_entries = camera_mpo(true);
    too_many_entries.entry_bytes = 16 * 5000;
    mpo_fixture uneven_entries = camera_mpo(false);
    uneven_entries.entry_bytes = 40;
    std::string bad_mark = camera_mpo(false).bytes();
    bad_mark.replace(bad_mark.find(std::string("MPF\0II", 6)) + 4, 2, "XY");

    const std::string fewer = "Not a stereo pair: the file holds fewer than two pictures";
    const std::string outside = "The Multi-Picture index points outside the file";
    const std::string damaged = "Damaged Multi-Picture index";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {one_picture.bytes(), fewer},
        {plain, fewer},
        {only_thumbnails.bytes(), fewer},
        {cut.bytes().substr(0, cut.bytes().size() - 10), outside},
        {tampered([](auto& e) { e[1].offset = 0xFFFFFFF0; }), outside},
        {tampered([](auto& e) { e[1].size = 0xFFFFFFFF; }), outside},
        {tampered([](auto& e) {
             e[1].offset += 1;
             e[1].size -= 1;
         }),
         "The Multi-Picture index points at no JPEG picture"},
        {tampered([](auto& e) { e[1].size = 1; }),
         "The Multi-Picture index points at no JPEG picture"},
        {tampered([](auto& e) { e[1].offset = 0; }), damaged},
        {too_many_entries.bytes(), damaged},
        {uneven_entries.bytes(), damaged},
        {bad_mark, damaged},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [bytes, reason] = cases[i];
        const std::string path = write("case" + std::to_string(i) + ".mpo", bytes);
        const std::string expected = "Cannot read file \"" + path + "\". " + reason;
        EXPECT_EQ(message_of([&] { read_stereo_file(path); }), expected) << i;
        Bitmap picture(3, 2);
        picture.fill(42);
        const Bitmap before = picture;
        EXPECT_EQ(message_of([&] { read_picture_view(path, stereo_view::right, picture); }),
                  expected)
            << i;
        EXPECT_EQ(picture, before) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// JPS files: one JPEG, the right eye's view on the left half.

TEST_F(camera_file_test, a_jps_reads_its_right_half_as_the_left_view) {
    const grid side_by_side = {"GHIABC", "JKLDEF"};
    const std::string plain = write("pair.jps", encode_jpeg(side_by_side));
    const stereo_views views = read_stereo_file(plain);
    EXPECT_LE(difference_from(views.left, left_view), close);
    EXPECT_LE(difference_from(views.right, right_view), close);
    Bitmap right;
    read_picture_view(plain, stereo_view::right, right);
    EXPECT_EQ(right, views.right);
    EXPECT_EQ(read_picture_file(plain), views.left);

    // Turned half round, each half on its own: the halves keep their sides.
    const std::string turned = write("turned.JPS", oriented_jpeg(side_by_side, 3, false));
    const stereo_views turned_views = read_stereo_file(turned);
    EXPECT_LE(difference_from(turned_views.left, {"FED", "CBA"}), close);
    EXPECT_LE(difference_from(turned_views.right, {"LKJ", "IHG"}), close);
    Bitmap turned_left;
    read_picture_view(turned, stereo_view::left, turned_left);
    EXPECT_EQ(turned_left, turned_views.left);
}

TEST_F(camera_file_test, a_jps_of_odd_width_is_refused) {
    const std::string even = encode_jpeg({"AB"});
    // The width in the frame header, 16, made odd.
    const std::size_t frame = even.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (const auto& [width, said] : {std::pair{15, "15 pixels"}, std::pair{1, "1 pixel"}}) {
        std::string odd = even;
        odd[frame + 8] = static_cast<char>(width);
        const std::string path = write("odd.jps", odd);
        const std::string expected = "Cannot read file \"" + path +
                                     "\". Not a side-by-side pair: the width of " + said +
                                     " is odd";
        EXPECT_EQ(message_of([&] { read_stereo_file(path); }), expected);
        Bitmap picture;
        EXPECT_EQ(message_of([&] { read_picture_file(path, picture); }), expected);
    }
}

TEST_F(camera_file_test, stereo_files_are_known_by_their_extension_in_any_case) {
    for (const char* name : {"a.mpo", "b.MPO", "c.Jps", "d.x.jps"}) {
        EXPECT_TRUE(is_stereo_file(folder_.file(name))) << name;
    }
    for (const char* name : {"a.jpg", "mpo", "b.mpo.jpg", "c.jpeg", "d.mp"}) {
        EXPECT_FALSE(is_stereo_file(folder_.file(name))) << name;
    }
    const std::string jpeg = write("single.jpg", encode_jpeg(left_view));
    EXPECT_EQ(message_of([&] { read_stereo_file(jpeg); }),
              "Cannot read file \"" + jpeg +
                  "\". Not a stereo file: only .mpo and .jps files and spatial photos (HEIC) "
                         "hold both views");
    for (const auto view : {stereo_view::left, stereo_view::right}) {
        Bitmap picture;
        read_picture_view(jpeg, view, picture);
        EXPECT_LE(difference_from(picture, left_view), close) << "any other file is both views";
    }
}

} // namespace
} // namespace plexa
