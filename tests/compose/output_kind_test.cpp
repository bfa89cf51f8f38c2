#include "compose/output_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

TEST(output_kind, each_name_and_layout_writes_one_kind_of_file) {
    constexpr auto anaglyph = viewing_layout::anaglyph;
    constexpr auto side_by_side = viewing_layout::side_by_side;
    constexpr auto over_under = viewing_layout::over_under;
    constexpr auto wiggle = viewing_layout::wiggle;
    struct written_case {
        std::string name;
        viewing_layout layout;
        picture_format format;
        output_holds holds;
        viewing_layout composed;
        bool shows_layout;
    };
    const std::vector<written_case> cases = {
        {"a.png", anaglyph, picture_format::png, output_holds::picture, anaglyph, true},
        {"a.JPEG", over_under, picture_format::jpeg, output_holds::picture, over_under, true},
        {"a.gif", anaglyph, picture_format::gif, output_holds::picture, anaglyph, true},
        {"a.gif", wiggle, picture_format::gif, output_holds::animation, wiggle, true},
        {"a.WebP", wiggle, picture_format::webp, output_holds::animation, wiggle, true},
        {"a.webp", side_by_side, picture_format::webp, output_holds::picture, side_by_side, true},
        // A stereo camera file holds the views, side by side to be cut, whatever is asked.
        {"a.mpo", anaglyph, picture_format::mpo, output_holds::stereo_pair, side_by_side, false},
        {"a.MPO", over_under, picture_format::mpo, output_holds::stereo_pair, side_by_side, false},
        {"a.mpo", wiggle, picture_format::mpo, output_holds::stereo_pair, side_by_side, false},
        // Kinds never written, and names of no kind, get the bitmap.
        {"a.jps", anaglyph, picture_format::bmp, output_holds::picture, anaglyph, true},
        {"a.txt", side_by_side, picture_format::bmp, output_holds::picture, side_by_side, true},
        {"a", anaglyph, picture_format::bmp, output_holds::picture, anaglyph, true},
    };
    for (const written_case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::string(viewing_layout_name(c.layout)));
        const output_kind written = output_kind_for(c.name, c.layout);
        ASSERT_NE(written.kind, nullptr);
        EXPECT_EQ(written.kind->format, c.format);
        EXPECT_EQ(written.holds, c.holds);
        EXPECT_EQ(written.composed, c.composed);
        EXPECT_EQ(written.shows_layout, c.shows_layout);
    }

    for (const std::string name : {"a.png", "a.jpg", "a.jps", "a.bmp", "a"}) {
        try {
            output_kind_for(name, wiggle);
            ADD_FAILURE() << name << " took a wiggle";
        } catch (const output_mismatch& mismatch) {
            EXPECT_EQ(mismatch.needed(), output_holds::animation);
            EXPECT_NE(std::string(mismatch.what()).find(".gif or .webp"), std::string::npos);
            EXPECT_NE(std::string(mismatch.what()).find(name), std::string::npos);
        }
    }
}

TEST(output_kind, every_kind_that_holds_two_views_writes_them) {
    for (const picture_kind& kind : picture_kinds()) {
        SCOPED_TRACE(kind.extensions.front());
        EXPECT_EQ(kind.views != two_views_file::none, kind.encode_views != nullptr);
        const bool listed = std::find(written_picture_extensions().begin(),
                                      written_picture_extensions().end(),
                                      kind.extensions.front()) != written_picture_extensions().end();
        EXPECT_EQ(listed, kind.encode != nullptr || kind.encode_views != nullptr);
    }
    EXPECT_EQ(two_views_extension(viewing_layout::wiggle), ".gif");
    EXPECT_EQ(output_kind_for("x" + std::string(two_views_extension(viewing_layout::wiggle)),
                              viewing_layout::wiggle)
                  .holds,
              output_holds::animation);
    EXPECT_EQ(two_views_extension(viewing_layout::side_by_side), "");
}

} // namespace
} // namespace plexa
