/*
 * Sends made-up drag and drop events to the main window and the pairing dialog and checks which
 * pictures end up loaded, listed or refused. The fixture writes two good pictures and two unusable
 * files into the session's folder, turns their paths into file addresses and delivers an enter and
 * a drop event to the widget that would take them. The tests then compare the form's work images,
 * the preview widgets and the recorded message boxes. A recorded box stays until it is forgotten,
 * so a refusal has to be cleared before the next one is counted.
 */
#include "app/program_windows.h"
#include "camera_test_support.h"
#include "heic_test_support.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "picture/picture_file.h"
#include "window_test_support.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::plexa_session;
using testing::process_events;
using testing::write_test_picture;

// Drops as a file manager makes them: file addresses, at a point of the receiving widget.
class drops : public ::testing::Test {
protected:
    // The session is declared ahead of the window reference, so it is fully built when
    // anaglyph_form is dereferenced here and when file() asks it for paths.
    drops() : window(*anaglyph_form) {
        left = write_test_picture(file("scene_left.bmp"), 20, 10, 1);
        right = write_test_picture(file("scene_right.bmp"), 20, 10, 2);
        testing::write_whole_file(file("notes.txt"), "not a picture");
        // The name says picture and the content does not, so this file passes a check by name and
        // fails only when it is loaded; notes.txt already fails by its name.
        testing::write_whole_file(file("broken.bmp"), "not a picture either");
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    // Keeps the order and any duplicates of the paths, which the pair, three-picture and
    // middle-list tests depend on.
    static QList<QUrl> files(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        return urls;
    }

    // Drops `urls` on `target` at `at` (its centre when not given); the event goes where Qt
    // would send it: the nearest widget that takes drops.
    void drop(QWidget* target, const QList<QUrl>& urls, std::optional<QPoint> at = {}) {
        QWidget* receiver = target;
        // Climbs from the target to the first widget that accepts drops. The target or one of its
        // ancestors must do so, as nothing else ends the loop.
        while (!receiver->acceptDrops()) {
            receiver = receiver->parentWidget();
        }
        // The event carries receiver coordinates, so the point is translated from the target. That
        // keeps a drop on a preview recognisable as such when an ancestor receives it. mapTo needs
        // the receiver to be the target or an ancestor of it, which the climb guarantees.
        const QPoint point = target->mapTo(receiver, at.value_or(target->rect().center()));
        // Both events only point to this object, so it has to outlive the two sendEvent calls;
        // these deliver at once, and a local is enough.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &enter);
        // Expected even of drops that are refused later, such as a web address or an empty list:
        // the refusal comes with the drop, as a message, and not while dragging.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &dropped);
        process_events();
    }

    // Expects exactly one box and then forgets it, so the next refusal counts from zero again. If
    // the count is wrong, the assertion leaves this helper early and the boxes stay recorded.
    void expect_refused(const std::string& message) {
        ASSERT_EQ(session.boxes.shown().size(), 1u);
        const message_box_request& box = session.boxes.shown()[0];
        EXPECT_EQ(box.text, message);
        EXPECT_EQ(box.caption, "Plexa");
        EXPECT_EQ(box.icon, message_box_icon::error);
        session.boxes.forget();
    }

    plexa_session session;
    Tanaglyph_form& window;
    Bitmap left;
    Bitmap right;
};

TEST_F(drops, one_picture_loads_on_the_side_of_its_preview_two_load_as_a_pair) {
    // The picture named right goes on the left preview on purpose: for a single picture the place
    // decides and the name does not.
    drop(testing::child<image_view>(&window, "left_image"), files({file("scene_right.bmp")}));
    EXPECT_TRUE(window.left_loaded());
    EXPECT_FALSE(window.right_loaded());
    EXPECT_EQ(window.left_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), right);

    drop(testing::child<image_view>(&window, "right_image"), files({file("scene_left.bmp")}));
    EXPECT_TRUE(window.right_loaded());
    EXPECT_EQ(window.right_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), left);
    EXPECT_TRUE(window.result_work_image().empty()) << "a load composes nothing";

    // Two at once, the right one first and on the large preview: the names decide.
    drop(testing::child<zoom_view>(&window, "main_image"),
         files({file("scene_right.bmp"), file("scene_left.bmp")}));
    // Both sides change places compared with the two single drops above, so this cannot pass on
    // pictures left over from them.
    EXPECT_EQ(window.left_work_image(), left);
    EXPECT_EQ(window.right_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), right);
    EXPECT_TRUE(session.boxes.shown().empty());
}

// Each target gets a window of its own, so that both sides start unloaded.
class stereo_drop : public drops, public ::testing::WithParamInterface<const char*> {};

TEST_P(stereo_drop, a_stereo_file_anywhere_loads_both_sides) {
    testing::write_whole_file(file("trip.mpo"),
                              testing::stereo_mpo(testing::encode_jpeg({"ABC", "DEF"}),
                                                  testing::encode_jpeg({"GHI", "JKL"})));
    // The expected views are read from the file itself and not taken from the rows above, because
    // JPEG coding need not give the same pixels back.
    const stereo_views views = read_stereo_file(file("trip.mpo"));
    // Looked up as a plain QWidget because the parameter names widgets of different classes. An
    // unknown name gives null, which the next line catches.
    auto* target = window.findChild<QWidget*>(GetParam());
    ASSERT_NE(target, nullptr);
    ASSERT_FALSE(window.left_loaded() || window.right_loaded());
    drop(target, files({file("trip.mpo")}));
    EXPECT_TRUE(window.left_loaded() && window.right_loaded());
    EXPECT_EQ(window.left_work_image(), views.left);
    EXPECT_EQ(window.right_work_image(), views.right);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), views.right);
    EXPECT_TRUE(session.boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(drops, stereo_drop, ::testing::Values("right_image", "main_image"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The widget name becomes the end of the test name, as in
                             // drops/stereo_drop.a_stereo_file_anywhere_loads_both_sides/main_image,
                             // so it may hold only letters, digits and underscores.
                             return std::string(info.param);
                         });

// A spatial photo is a pair by itself, by its content whatever its name, and starts with the
// shift its maker stored; a damaged one changes nothing.
TEST_F(drops, a_spatial_photo_loads_both_eyes_at_the_window_its_maker_chose) {
    const Bitmap left_eye = testing::ramp(64, 64, 1);
    const Bitmap right_eye = testing::ramp(64, 64, 2);
    testing::write_hand_made_pair(file("spatial.jpg"), left_eye, right_eye, 500);
    const stereo_views views = read_stereo_file(file("spatial.jpg"));
    drop(testing::child<image_view>(&window, "left_image"), files({file("spatial.jpg")}));
    ASSERT_TRUE(window.left_loaded() && window.right_loaded());
    EXPECT_EQ(window.left_work_image(), views.left);
    EXPECT_EQ(window.right_work_image(), views.right);
    // 5 % of 64 is 3.2, and the expected shift is the whole number 3.
    EXPECT_EQ(window.corrections(), (layer_corrections{0, 0, 3, 0})) << "5 % of 64 pixels";
    EXPECT_TRUE(session.boxes.shown().empty());

    testing::group_shape shape;
    shape.ster = testing::ster_payload(2, {2, 2});
    testing::write_file(file("same.heic"),
                        testing::hand_made_file(testing::code_view(right_eye),
                                                testing::code_view(left_eye), shape));
    // This second file is expected to fail: one box appears, while the left view and the shift of
    // 3 from the first drop stay in place.
    drop(testing::child<zoom_view>(&window, "main_image"), files({file("same.heic")}));
    EXPECT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(window.left_work_image(), views.left);
    EXPECT_EQ(window.corrections(), (layer_corrections{0, 0, 3, 0}));
}

TEST_F(drops, anything_else_is_refused_and_changes_nothing) {
    // Both sides are filled first, so that a refusal which cleared or replaced a picture would
    // show in the comparisons below.
    drop(testing::child<image_view>(&window, "left_image"), files({file("scene_left.bmp")}));
    drop(testing::child<image_view>(&window, "right_image"), files({file("scene_right.bmp")}));
    ASSERT_TRUE(session.boxes.shown().empty());

    // Each row is one drop with the exact message it must give. The three-picture row names
    // scene_left.bmp twice: duplicates still count, since merging them would leave two files,
    // which load as a pair.
    const struct {
        const char* what;
        QWidget* target;
        QList<QUrl> urls;
        std::string message;
    } refusals[] = {
        {"one picture beside the previews", testing::child<zoom_view>(&window, "main_image"),
         files({file("scene_right.bmp")}),
         "Drop one picture on the left or right preview, or two pictures or a stereo file anywhere "
         "on the window."},
        {"three pictures", testing::child<image_view>(&window, "left_image"),
         files({file("scene_left.bmp"), file("scene_right.bmp"), file("scene_left.bmp")}),
         "Drop one picture on the left or right preview, or two pictures or a stereo file anywhere "
         "on the window."},
        {"not a picture", testing::child<image_view>(&window, "left_image"),
         files({file("notes.txt")}), "notes.txt is not a picture Plexa can read."},
        {"a picture and something else", testing::child<zoom_view>(&window, "main_image"),
         files({file("scene_right.bmp"), file("notes.txt")}),
         "notes.txt is not a picture Plexa can read."},
        {"a web address",
         testing::child<image_view>(&window, "left_image"),
         {QUrl("https://example.org/a.jpg")},
         "Only picture files can be dropped here."},
        {"no files at all",
         testing::child<image_view>(&window, "right_image"),
         {},
         "Only picture files can be dropped here."},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        drop(refusal.target, refusal.urls);
        expect_refused(refusal.message);
        // Checked after each row, so the trace names the refusal that touched a side. In the row
        // with one good and one bad file, the good one must not be loaded either.
        EXPECT_EQ(window.left_work_image(), left);
        EXPECT_EQ(window.right_work_image(), right);
    }

    // A picture name with content that does not load: the loading's own message.
    drop(testing::child<image_view>(&window, "right_image"), files({file("broken.bmp")}));
    // expect_refused does not fit here, because it demands the caption Plexa and this box comes
    // from the loading with a caption of its own.
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Resource error");
    EXPECT_EQ(window.right_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), right);
}

TEST_F(drops, pictures_dropped_on_the_middle_list_are_added_to_it) {
    files_form->show();
    process_events();
    // One picture is listed beforehand, so the result shows whether a drop appends to the list or
    // replaces it.
    files_form->add_middle_pictures({file("scene_left.bmp")});
    QListWidget* middle_list = child<QListWidget>(files_form, "middle_list");
    // The items of a list widget are drawn on its viewport, so a drop over them starts there and
    // climbs from it to the widget that takes it.
    QWidget* middle = middle_list->viewport();
    drop(middle, files({file("scene_right.bmp"), file("scene_left.bmp")}));
    // The dropped files follow the existing one in the order they were given, and scene_left.bmp
    // may appear twice. Unlike on the main window, the names do not sort them into sides.
    EXPECT_EQ(files_form->lists().middle_paths,
              (std::vector<std::string>{file("scene_left.bmp"), file("scene_right.bmp"),
                                        file("scene_left.bmp")}));
    ASSERT_EQ(middle_list->count(), 3);
    EXPECT_EQ(middle_list->item(1)->text(), "scene_right.bmp");
    EXPECT_TRUE(session.boxes.shown().empty());

    // A mixed drop is refused as a whole: scene_right.bmp is fine by itself, yet the count stays
    // at 3 in both the stored paths and the widget.
    drop(middle, files({file("scene_right.bmp"), file("notes.txt")}));
    expect_refused("notes.txt is not a picture Plexa can read.");
    EXPECT_EQ(files_form->lists().middle_paths.size(), 3u);
    EXPECT_EQ(middle_list->count(), 3);
    EXPECT_TRUE(files_form->lists().left_paths.empty());
    EXPECT_TRUE(files_form->lists().right_paths.empty());
}

} // namespace
} // namespace plexa
