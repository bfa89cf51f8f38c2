#include "platform/window/message_box.h"

#include "platform/core/error.h"

#include "platform/window/qt_text.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace plexa {

namespace {

QMessageBox* make_box(const message_box_request& request, QWidget* parent) {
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
    auto* box = new QMessageBox(icon, to_qstring(request.caption), to_qstring(request.text),
                                buttons, parent);
    if (!request.detail.empty()) {
        box->setDetailedText(to_qstring(request.detail));
    }
    box->setDefaultButton(first);
    box->setEscapeButton(escape);
    return box;
}

message_box_result result_of(int button) {
    switch (button) {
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

class qt_message_boxes : public message_box_service {
public:
    message_box_result show(const message_box_request& request) override {
        const std::unique_ptr<QMessageBox> box(make_box(request, QApplication::activeWindow()));
        return result_of(box->exec());
    }

    // Window-modal on the active window, as open() makes it; the box goes once answered.
    void open(const message_box_request& request, message_box_answer answered) override {
        QMessageBox* box = make_box(request, QApplication::activeWindow());
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box,
                         [answered = std::move(answered)](int button) {
                             if (answered) {
                                 answered(result_of(button));
                             }
                         });
        box->open();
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

// The service in place when the call runs shows the box: this one may be gone by then.
void message_box_service::open(const message_box_request& request, message_box_answer answered) {
    QMetaObject::invokeMethod(
        qApp,
        [request, answered = std::move(answered)] {
            const message_box_result result = message_boxes().show(request);
            if (answered) {
                answered(result);
            }
        },
        Qt::QueuedConnection);
}

void open_message_box(const message_box_request& request, message_box_answer answered) {
    message_boxes().open(request, std::move(answered));
}

message_box_result show_message_box(const std::string& text, const std::string& caption,
                                    message_box_buttons buttons, message_box_icon icon,
                                    const std::string& detail) {
    return message_boxes().show({text, caption, buttons, icon, detail});
}

message_box_request load_failure_box(const std::string& path, const std::exception_ptr& failure,
                                     const char* words, const char* caption) {
    std::string detail;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        detail = file_failure_detail(path);
    }
    return {words, caption, message_box_buttons::ok, message_box_icon::none, detail};
}

void report_load_failure(const std::string& path, const std::exception_ptr& failure,
                         const char* words, const char* caption) {
    open_message_box(load_failure_box(path, failure, words, caption), {});
}

} // namespace plexa
