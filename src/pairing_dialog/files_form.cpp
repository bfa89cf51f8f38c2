#include "pairing_dialog/files_form.h"

#include "pairing_dialog/files_batch_run.h"

#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "platform/core/paths.h"
#include "platform/window/application.h"
#include "platform/window/dropped_files.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/image_view.h"
#include "platform/window/program_file_location.h"
#include "platform/window/qt_text.h"
#include "window_rules/picture_drop.h"
#include "window_rules/settings_file.h"
#include "window_rules/stored_options.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <iostream>

namespace plexa {

namespace {

// Below these a caption is no longer worth reading.
constexpr double smallest_caption_points = 6;
constexpr int smallest_caption_pixels = 8;

// Positions are left, top, width, height inside the parent, as designed.
template <class Widget>
Widget* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* make_button(QWidget* parent, const char* name, const char* caption, int left, int top,
                         int width, int height) {
    auto* button = make<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

// The two check boxes share a row no wider than the buttons above them, which suits a small
// font; with a larger platform font a caption would be cut off, so its font is made smaller
// until the whole caption shows.
QCheckBox* make_check(QWidget* parent, const char* name, const char* caption, int left, int top,
                      int width, int height) {
    auto* check = make<QCheckBox>(parent, name, left, top, width, height);
    check->setText(caption);
    QFont font = check->font();
    while (check->sizeHint().width() > width) {
        if (font.pointSizeF() > 0) {
            if (font.pointSizeF() <= smallest_caption_points) {
                break;
            }
            font.setPointSizeF(font.pointSizeF() - 0.5);
        } else {
            if (font.pixelSize() <= smallest_caption_pixels) {
                break;
            }
            font.setPixelSize(font.pixelSize() - 1);
        }
        check->setFont(font);
    }
    return check;
}

// The accessible name tells screen readers, and whatever drives the program from outside,
// which of the three lists is which.
QListWidget* make_list(QWidget* parent, const char* name, const char* accessible_name, int left,
                       int top, int width, int height) {
    auto* list = make<QListWidget>(parent, name, left, top, width, height);
    list->setAccessibleName(accessible_name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    return list;
}

// Row -1 takes the highlight away.
void highlight(QListWidget* list, int row) {
    if (row < 0) {
        list->setCurrentItem(nullptr);
        list->clearSelection();
    } else {
        list->setCurrentRow(row);
    }
}

} // namespace

Tfiles_form::Tfiles_form(record_table& table, main_window_link link)
    : records_(table), link_(std::move(link)) {
    setObjectName("files_form");
    setWindowTitle("files_form");
    set_designed_bounds(2, 107, 661, 478);

    open_panel = make<QFrame>(this, "open_panel", 0, 0, 653, 451);
    open_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    open_panel->setLineWidth(1);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(open_panel);

    left_list = make_list(open_panel, "left_list", "Left pictures", 8, 14, 200, 425);
    display_image = make<image_view>(open_panel, "display_image", 224, 14, 200, 150);
    process_progress = make<QProgressBar>(open_panel, "process_progress", 224, 168, 201, 21);
    process_progress->setTextVisible(false);
    middle_list = make_list(open_panel, "middle_list", "Pictures to pair", 224, 192, 200, 193);
    process_button = make_button(open_panel, "process_button", "Process", 224, 392, 100, 25);
    reset_button = make_button(open_panel, "reset_button", "Cancel", 324, 392, 100, 25);
    ram_check = make_check(open_panel, "ram_check", "Minimal use of RAM", 224, 424, 121, 17);
    save_check = make_check(open_panel, "save_check", "Save to disk", 344, 424, 81, 17);
    right_list = make_list(open_panel, "right_list", "Right pictures", 440, 14, 200, 425);

    QWidget::setTabOrder(left_list, middle_list);
    QWidget::setTabOrder(middle_list, right_list);
    QWidget::setTabOrder(right_list, process_button);
    QWidget::setTabOrder(process_button, reset_button);
    // The progress bar, next in the order, takes no focus.
    QWidget::setTabOrder(reset_button, ram_check);
    QWidget::setTabOrder(ram_check, save_check);

    for (QListWidget* list : {left_list, middle_list, right_list}) {
        list->viewport()->installEventFilter(this);
    }
    middle_list->installEventFilter(this);
    left_list->setAccessibleName("Left pictures");
    middle_list->setAccessibleName("Pictures to pair");
    right_list->setAccessibleName("Right pictures");

    // Not on a button: the dialog's layout stays as designed.
    pair_by_name_action = new QAction("Pair by name", this);
    pair_by_name_action->setObjectName("pair_by_name_action");
    pair_by_name_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    pair_by_name_action->setShortcutContext(Qt::WindowShortcut);
    addAction(pair_by_name_action);
    connect(pair_by_name_action, &QAction::triggered, this,
            [this] { handle([this] { pair_by_nameClick(); }); });
    align_each_pair_action = new QAction("Align each pair", this);
    align_each_pair_action->setObjectName("align_each_pair_action");
    align_each_pair_action->setCheckable(true);
    connect(align_each_pair_action, &QAction::triggered, this,
            [this](bool checked) { handle([&] { align_each_pairClick(checked); }); });
    middle_list->viewport()->setAcceptDrops(true);
    connect(process_button, &QAbstractButton::clicked, this,
            [this] { handle([this] { process_buttonClick(); }); });
    connect(reset_button, &QAbstractButton::clicked, this,
            [this] { handle([this] { reset_buttonClick(); }); });
}

void Tfiles_form::FormCreate() {
    clear_lists();
    records_.clear();
    processing_ = false;
    abort_requested_ = false;
    const ini_file settings = open_settings_file(settings_file_path(), std::cerr);
    const batch_options batch = read_batch_options(settings);
    align_each_pair_action->setChecked(batch.align_each_pair);
    records_.set_picture_budget(batch.memory_mb > 0
                                    ? static_cast<std::uint64_t>(batch.memory_mb) << 20
                                    : record_table::default_picture_budget());
}

std::string Tfiles_form::settings_file_path() const {
    return writable_program_file(link_.program_folder(), settings_file_name);
}

// Kept at once: the dialog has no moment of its own at which the program ends.
void Tfiles_form::align_each_pairClick(bool checked) {
    ini_file settings = open_settings_file(settings_file_path(), std::cerr);
    write_batch_options(settings, batch_options{checked});
}

bool Tfiles_form::select_files(const std::string& folder, const std::string& name) {
    show();
    raise();
    activateWindow();
    for (QListWidget* list : {left_list, right_list, middle_list}) {
        list->clear();
    }
    clear_lists();
    picture_open_dialog& dialog = link_.picture_dialog();
    dialog.multi_select = true;
    dialog.initial_dir = folder;
    dialog.file_name = name;
    if (!dialog.execute()) {
        return false;
    }
    add_middle_pictures(dialog.files);
    // The picture dialog, closing, hands the activation back to the window it belongs to,
    // which may be the main window: this dialog, where the user goes on, comes back on top.
    raise();
    activateWindow();
    return true;
}

void Tfiles_form::show_lists() {
    for (pairing_side side : {pairing_side::left, pairing_side::middle, pairing_side::right}) {
        QListWidget* list = list_box(side);
        list->clear();
        for (const std::string& path : paths(side)) {
            list->addItem(to_qstring(bare_name(path)));
        }
        highlight(list, armed(side));
    }
}

void Tfiles_form::set_lists(std::vector<std::string> lefts, std::vector<std::string> middles,
                            std::vector<std::string> rights) {
    clear_lists();
    left_paths = std::move(lefts);
    middle_paths = std::move(middles);
    right_paths = std::move(rights);
    show_lists();
}

void Tfiles_form::pair_by_nameClick() {
    pair_middle_by_name(*this);
    show_lists();
}

QMenu* Tfiles_form::middle_list_menu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("middle_list_menu");
    menu->setAccessibleName("Pairing");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(pair_by_name_action);
    menu->addSeparator();
    menu->addAction(align_each_pair_action);
    return menu;
}

QListWidget* Tfiles_form::list_box(pairing_side side) const {
    switch (side) {
    case pairing_side::left:
        return left_list;
    case pairing_side::right:
        return right_list;
    case pairing_side::middle:
        break;
    }
    return middle_list;
}

void Tfiles_form::left_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    list_mouse_down(pairing_side::left, button, x, y);
}

void Tfiles_form::middle_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                       int y) {
    list_mouse_down(pairing_side::middle, button, x, y);
}

void Tfiles_form::right_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    list_mouse_down(pairing_side::right, button, x, y);
}

void Tfiles_form::list_mouse_down(pairing_side which, Qt::MouseButton button, int x, int y) {
    QListWidget* from = list_box(which);
    const QListWidgetItem* item = from->itemAt(x, y);
    if (item == nullptr || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    const int row = from->row(item);
    if (!press_moves(*this, which, row)) {
        // A preview that fails leaves the item unarmed.
        preview(paths(which).at(static_cast<std::size_t>(row)));
        highlight(from, row);
        armed(which) = row;
        return;
    }

    const pairing_side to = move_destination(which, button == Qt::LeftButton);
    list_box(to)->addItem(item->text());
    delete from->takeItem(row);
    const bool followed = move_item(*this, which, row, to);
    highlight(from, -1);
    if (followed) {
        preview(paths(which).at(static_cast<std::size_t>(row)));
        highlight(from, row);
    }
}

void Tfiles_form::add_middle_pictures(const std::vector<std::string>& paths) {
    add_chosen_pictures(*this, paths);
    show_lists();
}

// The full path, not the bare name on show: the current folder says nothing about where the
// pictures lie.
void Tfiles_form::preview(const std::string& path) {
    read_picture_file(path, display_image->own_picture());
    display_image->invalidate();
}

// A box that waits for its answer inside a handler would let a run under way take its pairs
// meanwhile, inside that handler; during a run the error box opens instead, and the run takes
// no pair until it is answered.
void Tfiles_form::handle(const std::function<void()>& handler) {
    if (!run_) {
        run_handler(handler);
        return;
    }
    try {
        handler();
    } catch (...) {
        try {
            ask_during_run(current_error_box(), {});
        } catch (...) {
            // A box that cannot even be opened must still not carry an exception into Qt.
        }
    }
}

// The lists answer presses only through their handlers, so what is highlighted is always what
// the handlers made so. Every press counts, the second one of a double click too.
bool Tfiles_form::eventFilter(QObject* watched, QEvent* event) {
    // A right press on an item arms or moves it; only one that began on the empty part of the
    // middle list, or the keyboard's menu key there, asks for the menu. What lies under the
    // pointer when the request comes says nothing: the press may just have moved the last item
    // away.
    if (event->type() == QEvent::ContextMenu &&
        (watched == middle_list || watched == middle_list->viewport())) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() != QContextMenuEvent::Mouse || !right_press_on_item_) {
            middle_list_menu()->popup(request->globalPos());
        }
        return true;
    }
    const struct {
        QListWidget* list;
        void (Tfiles_form::*handler)(Qt::MouseButton, Qt::KeyboardModifiers, int, int);
    } lists[] = {
        {left_list, &Tfiles_form::left_listMouseDown},
        {middle_list, &Tfiles_form::middle_listMouseDown},
        {right_list, &Tfiles_form::right_listMouseDown},
    };
    for (const auto& each : lists) {
        if (watched != each.list->viewport()) {
            continue;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint at = press->position().toPoint();
            if (each.list == middle_list && press->button() == Qt::RightButton) {
                right_press_on_item_ = middle_list->itemAt(at) != nullptr;
            }
            each.list->setFocus(Qt::MouseFocusReason);
            handle([&] {
                (this->*each.handler)(press->button(), press->modifiers(), at.x(), at.y());
            });
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            if (each.list != middle_list) {
                break;
            }
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            if (event->type() == QEvent::Drop) {
                handle([&] { add_middle_pictures(list_drop(dropped_files(*drop->mimeData()))); });
            }
            return true;
        }
        default:
            break;
        }
    }
    return form::eventFilter(watched, event);
}

} // namespace plexa
