#include "batch/pair_pipeline.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace plexa {
namespace {

using testing::temporary_folder;

Bitmap picture(std::int32_t width, std::uint8_t seed) {
    Bitmap made(width, 5);
    for (std::int32_t y = 0; y < made.height(); ++y) {
        std::uint8_t* row = made.scan_line(y);
        for (std::size_t i = 0; i < made.row_bytes(); ++i) {
            row[i] = static_cast<std::uint8_t>(seed + 7 * i + 13 * static_cast<std::size_t>(y));
        }
    }
    return made;
}

bool exists(const std::string& path) {
    return std::filesystem::exists(to_native_path(path));
}

// The pipeline's next result, waiting for it.
pipeline_result next(pair_pipeline& pipeline) {
    for (;;) {
        if (std::optional<pipeline_result> result = pipeline.take_result()) {
            return std::move(*result);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct pair_folder {
    explicit pair_folder(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            pairs.push_back({folder.file("l" + n + ".bmp"), folder.file("r" + n + ".bmp"),
                             folder.file("l" + n + "-plexa.bmp")});
            lefts.push_back(picture(9 + i, static_cast<std::uint8_t>(i)));
            rights.push_back(picture(9 + i, static_cast<std::uint8_t>(100 + i)));
            write_bmp_file(lefts.back(), pairs.back().left);
            write_bmp_file(rights.back(), pairs.back().right);
        }
    }
    temporary_folder folder;
    std::vector<pair_files> pairs;
    std::vector<Bitmap> lefts;
    std::vector<Bitmap> rights;
};

TEST(pair_pipeline, results_come_in_pair_order_as_the_single_step_makes_them) {
    pair_folder files(5);
    pair_options first;
    first.corrections.red_x_correction = 2;
    first.corrections.cyan_x_correction = 3; // rebased after the first pair
    pair_pipeline pipeline(files.pairs, first);
    pipeline.release(0, true);
    pair_options expected_options = first;
    bool saved = true;
    for (std::size_t i = 0; i < files.pairs.size(); ++i) {
        pipeline_result result = next(pipeline);
        ASSERT_EQ(result.index, i);
        ASSERT_TRUE(result.composed && !result.failure);
        EXPECT_EQ(result.written, saved);
        EXPECT_EQ(exists(files.pairs[i].output), saved);
        Bitmap expected;
        compose_pair(files.lefts[i], files.rights[i], expected_options, expected);
        EXPECT_EQ(result.pictures.result, expected) << i;
        EXPECT_EQ(result.corrections_after, expected_options.corrections);
        if (saved) {
            EXPECT_EQ(read_picture_file(files.pairs[i].output), expected) << i;
        }
        EXPECT_EQ(result.pictures.left, files.lefts[i]);
        pipeline.give_back(std::move(result.pictures.left));
        pipeline.give_back(std::move(result.pictures.right));
        if (i + 1 < files.pairs.size()) {
            saved = i % 2 == 1;
            pipeline.release(i + 1, saved);
        }
    }
    EXPECT_FALSE(pipeline.take_result());
}

// Both threads run ahead; released early, a later pair may be ready first, yet it comes out
// after the pairs before it.
TEST(pair_pipeline, results_keep_pair_order_when_every_pair_is_released_at_once) {
    pair_folder files(6);
    pair_pipeline pipeline(files.pairs, pair_options{});
    for (std::size_t i = 0; i < files.pairs.size(); ++i) {
        pipeline.release(i, true);
    }
    for (std::size_t i = 0; i < files.pairs.size(); ++i) {
        const pipeline_result result = next(pipeline);
        EXPECT_EQ(result.index, i);
        EXPECT_TRUE(result.written);
    }
    EXPECT_FALSE(pipeline.take_result());
}

TEST(pair_pipeline, nothing_is_written_before_its_release_nor_after_a_failed_load) {
    pair_folder files(4);
    std::filesystem::remove(to_native_path(files.pairs[2].right));
    pair_pipeline pipeline(files.pairs, pair_options{});
    pipeline.release(0, false);
    pipeline_result first = next(pipeline);
    EXPECT_TRUE(first.composed);
    EXPECT_FALSE(first.written);
    EXPECT_FALSE(exists(files.pairs[0].output)) << "released without a write";

    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pipeline.take_result()) << "pair 1 waits for its release";
    EXPECT_FALSE(exists(files.pairs[1].output));
    pipeline.release(1, true);
    EXPECT_TRUE(next(pipeline).written);

    pipeline.release(2, true);
    const pipeline_result failed = next(pipeline);
    EXPECT_TRUE(failed.left_loaded);
    EXPECT_FALSE(failed.right_loaded);
    EXPECT_TRUE(failed.pictures.right.empty());
    EXPECT_FALSE(failed.composed || failed.written);
    pipeline.release(3, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pipeline.take_result()) << "a failed load is the last result";
    EXPECT_FALSE(exists(files.pairs[3].output));
}

TEST(pair_pipeline, stopping_ends_it_with_pairs_unreleased) {
    pair_folder files(3);
    {
        pair_pipeline pipeline(files.pairs, pair_options{});
        pipeline.release(0, true);
        next(pipeline);
        pipeline.stop();
    }
    EXPECT_TRUE(exists(files.pairs[0].output));
    EXPECT_FALSE(exists(files.pairs[1].output));
}

} // namespace
} // namespace plexa
