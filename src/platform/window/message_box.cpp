#include "platform/window/message_box.h"

#include "platform/window/qt_text.h"

#include <QApplication>
#include <QMessageBox>

namespace plexa {

namespace {

class qt_message_boxes : public message_box_service {
public:
    message_box_result show(const message_box_request& request) override {
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton first = QMessageBox::Ok;
        QMessageBox::StandardButton escape = QMessageBox::Ok;
        switch (request.buttons) {
        case message_box_buttons::ok:
            break;
        case message_box_buttons::ok_cancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case message_box_buttons::yes_no:
            // The safe answer is the default, as platforms ask before a file is replaced.
            buttons = QMessageBox::Yes | QMessageBox::No;
            first = QMessageBox::No;
            escape = QMessageBox::No;
            break;
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (request.icon) {
        case message_box_icon::none:
            break;
        case message_box_icon::error:
            icon = QMessageBox::Critical;
            break;
        case message_box_icon::warning:
            icon = QMessageBox::Warning;
            break;
        }
        QMessageBox box(icon, to_qstring(request.caption), to_qstring(request.text), buttons,
                        QApplication::activeWindow());
        if (!request.detail.empty()) {
            box.setDetailedText(to_qstring(request.detail));
        }
        box.setDefaultButton(first);
        box.setEscapeButton(escape);
        switch (box.exec()) {
        case QMessageBox::Ok:
            return message_box_result::ok;
        case QMessageBox::Yes:
            return message_box_result::yes;
        case QMessageBox::No:
            return message_box_result::no;
        default:
            return message_box_result::cancel;
        }
    }
};

message_box_service* replacement_service = nullptr;

} // namespace

message_box_service& message_boxes() {
    static qt_message_boxes qt_service;
    return replacement_service != nullptr ? *replacement_service : qt_service;
}

void replace_message_boxes(message_box_service* replacement) {
    replacement_service = replacement;
}

message_box_result show_message_box(const std::string& text, const std::string& caption,
                                    message_box_buttons buttons, message_box_icon icon,
                                    const std::string& detail) {
    return message_boxes().show({text, caption, buttons, icon, detail});
}

} // namespace plexa
