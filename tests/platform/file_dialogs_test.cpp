/*
 * Checks the filter strings of the picture dialogs and the round trip of a request and its answer,
 * with scripted_file_dialogs answering in place of a user. A test queues an answer, calls
 * execute(), then looks at both the dialog's own fields and the request that was recorded. The
 * answer has to be queued before execute() runs. A filter is a row of fields between '|' signs,
 * description and patterns in turn, with ';' between patterns; split() takes both levels apart.
 */
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "platform/window/file_dialogs.h"
#include "test_support.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace plexa {
namespace {

using testing::scripted_file_dialogs;

// Empty parts are kept, so n separators give n + 1 parts: "a||b" gives "a", "" and "b", and an
// empty text gives one empty part. Dropping empty parts would shift descriptions against patterns
// in the filter tests.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (auto end = text.find(separator); end != std::string::npos;
         start = end + 1, end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

using testing::native;

TEST(file_dialogs, picture_filter_covers_all_kinds_first_then_each_kind) {
    const auto parts = split(picture_filter(), '|');
    // Fields come in pairs, so an odd count means one is missing. Both checks stop the test,
    // because parts[1] and parts[i + 1] below would otherwise read past the end.
    ASSERT_EQ(parts.size() % 2, 0u);
    ASSERT_GE(parts.size(), 4u);

    std::set<std::string> readable;
    for (const auto& extension : readable_picture_extensions()) {
        readable.insert("*" + extension);
    }
    const auto first = split(parts[1], ';');
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), readable);
    EXPECT_NE(parts[0].find(parts[1]), std::string::npos) << "the description shows the patterns";

    // A multiset, so a pattern listed under two kinds counts twice and no longer equals the
    // readable set, which holds it once.
    std::multiset<std::string> by_kind;
    for (std::size_t i = 2; i < parts.size(); i += 2) {
        for (const auto& pattern : split(parts[i + 1], ';')) {
            by_kind.insert(pattern);
        }
    }
    EXPECT_EQ(by_kind, std::multiset<std::string>(readable.begin(), readable.end()))
        << "every kind has an entry of its own, once";
    EXPECT_NE(picture_filter().find("|Stereo camera pictures (*.mpo;*.jps)|*.mpo;*.jps"),
              std::string::npos)
        << picture_filter();
}

TEST(file_dialogs, the_save_dialog_lists_every_kind_written_two_view_kinds_too) {
    const std::string filter = picture_save_dialog().filter;
    EXPECT_EQ(filter, picture_filter(picture_kinds_listed::written));
    const auto parts = split(filter, '|');
    const auto all = split(parts[1], ';');
    // Putting the patterns in a set drops repeats, so equal sizes mean that none is listed twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    for (const char* pattern : {"*.bmp", "*.png", "*.jpg", "*.tif", "*.gif", "*.webp", "*.mpo"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), pattern), all.end()) << pattern;
    }
    // The stereo entry therefore differs from the one for reading, which has both *.mpo and *.jps.
    EXPECT_EQ(std::find(all.begin(), all.end(), "*.jps"), all.end()) << "never written";
    EXPECT_NE(filter.find("|Stereo camera pictures (*.mpo)|*.mpo"), std::string::npos) << filter;
}

TEST(file_dialogs, open_dialog_asks_with_its_settings_and_takes_every_file_chosen) {
    scripted_file_dialogs dialogs;
    picture_open_dialog dialog;
    dialog.multi_select = true;
    dialog.initial_dir = native("/pairs/");
    dialog.file_name = "*.jpg";
    dialogs.choose_pictures({native("/pairs/a.jpg"), native("/pairs/b.jpg")});
    ASSERT_TRUE(dialog.execute());

    ASSERT_EQ(dialogs.picture_requests().size(), 1u);
    const auto& request = dialogs.picture_requests()[0];
    EXPECT_TRUE(request.multi_select);
    EXPECT_EQ(request.initial_dir, native("/pairs/"));
    EXPECT_EQ(request.file_name, "*.jpg");
    EXPECT_EQ(request.filter, picture_filter());
    EXPECT_EQ(dialog.files,
              (std::vector<std::string>{native("/pairs/a.jpg"), native("/pairs/b.jpg")}));
    // After a choice of several files, file_name holds the first; the recorded request still has
    // the "*.jpg" that stood there before.
    EXPECT_EQ(dialog.file_name, native("/pairs/a.jpg"));

    // A cancelled dialog keeps the result of the run before, so callers must go by what execute()
    // returns and not by whether files is empty.
    dialogs.cancel_pictures();
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(dialog.file_name, native("/pairs/a.jpg"));
    EXPECT_EQ(dialog.files.size(), 2u);
}

TEST(file_dialogs, a_saved_name_without_extension_gets_the_default_one) {
    // Any dot in the last part of the path counts as an extension, even one with nothing after it,
    // so "/out/anaglyph." stays as it is.
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {
        {"/out/anaglyph", "/out/anaglyph.bmp"},
        {"/out/anaglyph.ico", "/out/anaglyph.ico"},
        {"/out/anaglyph.", "/out/anaglyph."},
        {"/out.d/anaglyph", "/out.d/anaglyph.bmp"}, // a dot in the folder is no extension
        {"anaglyph", "anaglyph.bmp"},
    };
    scripted_file_dialogs dialogs;
    picture_save_dialog dialog;
    dialog.file_name = native("/start/");
    for (const auto& each : cases) {
        dialogs.choose_save_name(native(each.chosen));
        ASSERT_TRUE(dialog.execute());
        EXPECT_EQ(dialog.file_name, native(each.saved)) << each.chosen;
    }
    // The same dialog runs for all cases and each run overwrites file_name, so the first request
    // is the one made with the starting folder.
    EXPECT_EQ(dialogs.save_requests()[0].file_name, native("/start/"));
    EXPECT_EQ(dialogs.save_requests()[0].default_extension, "bmp");

    dialogs.cancel_save();
    EXPECT_FALSE(dialog.execute());
}

TEST(file_dialogs, open_file_dialog_hands_over_its_filter_and_name) {
    scripted_file_dialogs dialogs;
    file_open_dialog dialog("Plexa format (*.plexa)|*.plexa");
    dialog.file_name = native("/sets/*.plexa");
    dialogs.choose_file(native("/sets/holiday.plexa"));
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.file_name, native("/sets/holiday.plexa"));
    ASSERT_EQ(dialogs.file_requests().size(), 1u);
    EXPECT_EQ(dialogs.file_requests()[0].filter, "Plexa format (*.plexa)|*.plexa");
    EXPECT_EQ(dialogs.file_requests()[0].file_name, native("/sets/*.plexa"));
    // One answer was queued and it is used up, so a second execute() returns false.
    EXPECT_FALSE(dialog.execute());
}

} // namespace
} // namespace plexa
