#include "platform/window/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace plexa {
namespace {

// Qt's own box, closed from the event loop as soon as it runs: the details a caller gives are
// the box's detailed text, and a box without them has none.
TEST(message_box, the_details_become_the_boxs_detailed_text) {
    message_box_service* scripted = &message_boxes();
    replace_message_boxes(nullptr);
    for (const std::string detail : {"/home/ann/a.bmp\nCannot read file", ""}) {
        SCOPED_TRACE(detail);
        QString seen_text;
        QString seen_detail;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen_text = box->text();
            seen_detail = box->detailedText();
            box->accept();
        });
        show_message_box("Fixed words", "Resource error", message_box_buttons::ok,
                         message_box_icon::none, detail);
        EXPECT_EQ(seen_text.toStdString(), "Fixed words");
        EXPECT_EQ(seen_detail.toStdString(), detail);
    }
    replace_message_boxes(scripted);
}

} // namespace
} // namespace plexa
