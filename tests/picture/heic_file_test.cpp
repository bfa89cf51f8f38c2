#include "picture/heif_boxes.h"
#include "picture/picture_file.h"
#include "platform/core/error.h"
#include "heic_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace plexa {
namespace {

using testing::bytes;
using testing::code_view;
using testing::coded_view;
using testing::dump;
using testing::dumped_box;
using testing::first;
using testing::group_shape;
using testing::hand_made_file;
using testing::item_properties;
using testing::mean_difference;
using testing::ramp;
using testing::ster_payload;
using testing::write_file;
using testing::big_endian;

class heic_files : public ::testing::Test {
protected:
    testing::temporary_folder folder;
    const Bitmap left = ramp(64, 64, 1);
    const Bitmap right = ramp(64, 64, 2);
    coded_view left_coded = code_view(left);
    coded_view right_coded = code_view(right);
};

TEST_F(heic_files, a_hand_made_stereo_file_reads_as_its_pair_left_first) {
    group_shape shape;
    shape.ster = ster_payload(2, {1, 2});
    shape.disparity = 250; // 2.5 % of 64 pixels
    const std::string path = folder.file("phone.HEIC");
    write_file(path, hand_made_file(left_coded, right_coded, shape));
    ASSERT_TRUE(is_stereo_file(path));
    const stereo_file_pair pair = read_stereo_file_pair(path);
    EXPECT_LT(mean_difference(pair.views.left, left), 3.0);
    EXPECT_LT(mean_difference(pair.views.right, right), 3.0);
    EXPECT_EQ(pair.window_shift, 2);
    Bitmap one;
    read_picture_view(path, stereo_view::right, one);
    EXPECT_LT(mean_difference(one, right), 3.0);

    // The eyes come in the group's order, whichever item is the primary one.
    shape.ster = ster_payload(2, {2, 1});
    shape.primary = 2;
    shape.disparity.reset();
    const std::string swapped = folder.file("swapped.jpg"); // known by content
    write_file(swapped, hand_made_file(left_coded, right_coded, shape));
    ASSERT_TRUE(is_stereo_file(swapped));
    const stereo_file_pair other = read_stereo_file_pair(swapped);
    EXPECT_LT(mean_difference(other.views.left, right), 3.0);
    EXPECT_LT(mean_difference(other.views.right, left), 3.0);
    EXPECT_EQ(other.window_shift, 0);
}

TEST_F(heic_files, two_images_without_a_group_are_one_picture_the_primary) {
    group_shape shape;
    shape.present = false;
    shape.primary = 2;
    const std::string path = folder.file("two.heic");
    write_file(path, hand_made_file(left_coded, right_coded, shape));
    EXPECT_FALSE(is_stereo_file(path));
    EXPECT_LT(mean_difference(read_picture_file(path), right), 3.0);
    EXPECT_THROW(read_stereo_file(path), file_error);
}

TEST_F(heic_files, a_damaged_group_is_refused_naming_the_file_and_what_is_wrong) {
    struct damage_case {
        const char* what;
        bytes ster;
        std::function<void(bytes&)> damage;
        const char* reason;
    };
    const auto set_size = [](std::size_t at, std::uint32_t size) {
        return [at, size](bytes& grpl) {
            for (int i = 0; i < 4; ++i) {
                grpl[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
            }
        };
    };
    const std::vector<damage_case> cases = {
        {"count past the box", ster_payload(3, {1, 2}), {}, "run past its box"},
        {"count huge", ster_payload(0xFFFFFFFF, {1, 2}), {}, "run past its box"},
        {"count zeroed", ster_payload(0, {1, 2}), {}, "names 0 entities"},
        {"one entity", ster_payload(1, {1}), {}, "names 1 entities"},
        {"three entities", ster_payload(3, {1, 2, 1}), {}, "names 3 entities"},
        {"no such item", ster_payload(2, {1, 9}), {}, "item 9, which is no image"},
        {"not an image", ster_payload(2, {3, 2}), {}, "item 3, which is no image"},
        {"zero item", ster_payload(2, {0, 2}), {}, "item 0, which is no image"},
        {"same eye twice", ster_payload(2, {2, 2}), {}, "item 2 for both eyes"},
        {"entities cut", ster_payload(2, {1}), {}, "run past its box"},
        {"fields cut", {0, 0, 0, 100, 0, 0}, {}, "ends inside its own fields"},
        {"group box past grpl", ster_payload(2, {1, 2}), set_size(8, 200), "runs past"},
        {"group box looping", ster_payload(2, {1, 2}), set_size(8, 4), "smaller than its own header"},
        {"group box zeroed", ster_payload(2, {1, 2}), set_size(8, 0), ""},
        {"grpl past meta", ster_payload(2, {1, 2}), set_size(0, 4000), "runs past"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        group_shape shape;
        shape.ster = c.ster;
        const std::string path = folder.file("broken.heic");
        write_file(path, hand_made_file(left_coded, right_coded, shape, c.damage));
        if (std::string(c.reason).empty()) {
            // A size of 0 runs to the end of the parent: the group is whole.
            EXPECT_NO_THROW(read_stereo_file(path));
            continue;
        }
        EXPECT_TRUE(is_stereo_file(path)) << "a damaged pair is still told as one";
        try {
            read_stereo_file(path);
            ADD_FAILURE() << "read";
        } catch (const file_error& failure) {
            const std::string message = failure.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        Bitmap kept = ramp(3, 2, 0);
        EXPECT_THROW(read_picture_file(path, kept), file_error);
        EXPECT_EQ(kept, ramp(3, 2, 0));
    }
}

TEST_F(heic_files, a_written_spatial_photo_reads_back_and_its_boxes_say_what_a_headset_needs) {
    const std::string path = folder.file("pair.heic");
    write_stereo_pair_file(left, right, path);
    ASSERT_TRUE(is_stereo_file(path));
    ASSERT_TRUE(picture_file_is_whole(path));
    const stereo_file_pair pair = read_stereo_file_pair(path);
    EXPECT_LT(mean_difference(pair.views.left, left), 3.0);
    EXPECT_LT(mean_difference(pair.views.right, right), 3.0);
    EXPECT_LT(mean_difference(read_picture_file(path), left), 3.0) << "left is the primary";

    const std::string text = testing::read_whole_file(path);
    const bytes data(text.begin(), text.end());
    const std::vector<dumped_box> boxes = dump(data);
    const std::uint64_t primary = big_endian(first(boxes, "meta/pitm")->payload, 4, 2);
    const dumped_box* ster = first(boxes, "meta/grpl/ster");
    ASSERT_NE(ster, nullptr);
    ASSERT_EQ(ster->payload.size(), 4u + 4 + 4 + 8);
    EXPECT_EQ(big_endian(ster->payload, 8, 4), 2u);
    const auto left_id = static_cast<std::uint32_t>(big_endian(ster->payload, 12, 4));
    const auto right_id = static_cast<std::uint32_t>(big_endian(ster->payload, 16, 4));
    EXPECT_EQ(left_id, primary);
    EXPECT_NE(right_id, left_id);

    const auto items = item_properties(boxes);
    for (const std::uint32_t id : {left_id, right_id}) {
        SCOPED_TRACE(id);
        std::map<std::string, const dumped_box*> by_type;
        for (const dumped_box* property : items.at(id)) {
            by_type[property->path.substr(property->path.rfind('/') + 1)] = property;
        }
        ASSERT_TRUE(by_type.count("uuid") && by_type.count("cmin") && by_type.count("cmex"));
        const bytes& uuid = by_type["uuid"]->payload;
        ASSERT_EQ(uuid.size(), 20u);
        EXPECT_EQ(big_endian(uuid, 0, 4), 0xde225085u);
        EXPECT_EQ(big_endian(uuid, 16, 4), 0u);
        // Focal length from the stated field of view, as a fraction of the width in 1/65536.
        const bytes& cmin = by_type["cmin"]->payload;
        EXPECT_EQ((big_endian(cmin, 0, 4) >> 8) & 0x1F, 16u);
        const double focal = static_cast<double>(big_endian(cmin, 4, 4)) / 65536;
        EXPECT_NEAR(focal, 0.5 / std::tan(69.4 / 2 * 3.14159265358979 / 180), 1e-4);
        const bytes& cmex = by_type["cmex"]->payload;
        EXPECT_EQ(big_endian(cmex, 4, 4), id == left_id ? 0u : 63000u) << "right eye 63 mm right";
    }

    // libheif's own tools open it as a picture.
    if (std::system("command -v heif-info >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "libheif's tools are not installed";
    }
    // With two images, heif-convert numbers its outputs: the first is the primary one.
    const std::string png = folder.file("primary-1.png");
    EXPECT_EQ(std::system(("heif-info '" + path + "' >/dev/null").c_str()), 0);
    const std::string convert =
        "heif-convert '" + path + "' '" + folder.file("primary.png") + "' >/dev/null";
    EXPECT_EQ(std::system(convert.c_str()), 0);
    EXPECT_LT(mean_difference(read_picture_file(png), left), 3.0);
}

// The boxes a spatial photo needs are put into a meta box that comes before the data: every item
// location into the data moves with it, however the file states it.
TEST_F(heic_files, adding_the_stereo_boxes_keeps_every_item_found_where_its_data_now_lies) {
    for (const bool base_offsets : {false, true}) {
        SCOPED_TRACE(base_offsets ? "base offsets" : "extent offsets");
        group_shape shape;
        shape.present = false;
        shape.meta_first = true;
        shape.base_offsets = base_offsets;
        const bytes plain = hand_made_file(left_coded, right_coded, shape);
        const std::string path = folder.file("moved.heic");
        write_file(path, add_heif_stereo_boxes(plain, 1, 2, camera_pose{64, 64, 64, 63000, 0}));
        const stereo_views views = read_stereo_file(path);
        EXPECT_LT(mean_difference(views.left, left), 3.0);
        EXPECT_LT(mean_difference(views.right, right), 3.0);
    }
}

TEST_F(heic_files, a_heic_name_holds_one_picture_unless_asked_for_the_pair) {
    const std::string path = folder.file("anaglyph.heif");
    write_picture_file(left, path);
    EXPECT_FALSE(is_stereo_file(path));
    EXPECT_LT(mean_difference(read_picture_file(path), left), 3.0);
    EXPECT_TRUE(picture_file_is_whole(path));
    const std::string text = testing::read_whole_file(path);
    testing::write_whole_file(path, text.substr(0, text.size() - 10));
    EXPECT_FALSE(picture_file_is_whole(path)) << "cut short";
}

} // namespace
} // namespace plexa
