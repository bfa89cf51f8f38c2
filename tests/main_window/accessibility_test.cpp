#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "window_test_support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::plexa_session;

// The name a screen reader, or a test driving the program from outside, finds a control by.
std::string accessible_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

bool is_control(const QWidget* widget) {
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QLineEdit*>(widget);
}

TEST(accessibility, every_control_of_both_windows_has_a_name) {
    plexa_session session;
    int controls = 0;
    for (QWidget* window :
         {static_cast<QWidget*>(anaglyph_form), static_cast<QWidget*>(files_form)}) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!is_control(widget)) {
                continue;
            }
            ++controls;
            EXPECT_FALSE(accessible_name(widget).empty())
                << window->objectName().toStdString() << ": " << widget->objectName().toStdString()
                << " (" << widget->metaObject()->className() << ")";
        }
    }
    EXPECT_GE(controls, 28) << "the walk reached every button, list, box and check box";
}

TEST(accessibility, controls_without_a_caption_say_what_they_are_and_do) {
    plexa_session session;
    const struct {
        QWidget* window;
        const char* control;
        const char* name;
    } cases[] = {
        {anaglyph_form, "red_up_correction_button", "Move red layer up"},
        {anaglyph_form, "red_left_correction_button", "Move red layer left"},
        {anaglyph_form, "red_right_correction_button", "Move red layer right"},
        {anaglyph_form, "red_down_correction_button", "Move red layer down"},
        {anaglyph_form, "cyan_up_correction_button", "Move cyan layer up"},
        {anaglyph_form, "cyan_left_correction_button", "Move cyan layer left"},
        {anaglyph_form, "cyan_right_correction_button", "Move cyan layer right"},
        {anaglyph_form, "cyan_down_correction_button", "Move cyan layer down"},
        {anaglyph_form, "path_edit", "Picture folder"},
        {anaglyph_form, "path_button", "Open picture folder"},
        {anaglyph_form, "plexa_button", "Open set file"},
        {anaglyph_form, "file_listbox", "Pairs"},
        {files_form, "left_list", "Left pictures"},
        {files_form, "middle_list", "Pictures to pair"},
        {files_form, "right_list", "Right pictures"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.control);
        auto* control = child(each.window, each.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(accessible_name(control), each.name);
        if (const auto* button = qobject_cast<QAbstractButton*>(control)) {
            EXPECT_TRUE(button->text().isEmpty());
            EXPECT_FALSE(button->toolTip().isEmpty()) << "a glyph alone needs a tooltip";
        }
    }
}

} // namespace
} // namespace plexa
