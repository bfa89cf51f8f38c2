#include "platform/window/message_box.h"

#include "platform/window/qt_text.h"

#include <QApplication>
#include <QMessageBox>

namespace plexa {

namespace {

class qt_message_boxes : public message_box_service {
public:
    message_box_result show(const message_box_request& request) override {
        const bool with_cancel = request.buttons == message_box_buttons::ok_cancel;
        QMessageBox box(request.icon == message_box_icon::error ? QMessageBox::Critical
                                                                : QMessageBox::NoIcon,
                        to_qstring(request.caption), to_qstring(request.text),
                        with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                        QApplication::activeWindow());
        if (!request.detail.empty()) {
            box.setDetailedText(to_qstring(request.detail));
        }
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok ? message_box_result::ok : message_box_result::cancel;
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
