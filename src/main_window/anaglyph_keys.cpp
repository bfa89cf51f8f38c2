#include "main_window/anaglyph_form.h"

#include "platform/core/checked_math.h"
#include "platform/core/error.h"
#include "platform/window/application.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"
#include "window_rules/preview_readout.h"
#include "window_rules/stored_options.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <utility>
#include <vector>

namespace plexa {

namespace {

constexpr const char* shortcuts_caption = "Keyboard shortcuts";

// Keys as they arrive, compared without the keypad's own modifier and, for "+", without the
// Shift that many keyboards need to type it.
QKeyCombination normalised(Qt::KeyboardModifiers modifiers, int key) {
    modifiers &= Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key == Qt::Key_Plus) {
        modifiers &= ~Qt::ShiftModifier;
    }
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

const std::vector<std::pair<QKeyCombination, key_binding>>& key_map() {
    static const auto map = [] {
        std::vector<std::pair<QKeyCombination, key_binding>> keys;
        for (const shortcut_row& row : shortcut_table()) {
            for (const key_binding& binding : row.bindings) {
                const QKeySequence sequence =
                    QKeySequence::fromString(to_qstring(binding.key), QKeySequence::PortableText);
                const QKeyCombination key = sequence[0];
                keys.emplace_back(normalised(key.keyboardModifiers(), key.key()), binding);
            }
        }
        return keys;
    }();
    return map;
}

const key_binding* binding_for(const QKeyEvent& event) {
    const QKeyCombination pressed = normalised(event.modifiers(), event.key());
    for (const auto& [key, binding] : key_map()) {
        if (key == pressed) {
            return &binding;
        }
    }
    return nullptr;
}

bool repeats(window_command command) {
    using c = window_command;
    switch (command) {
    case c::cyan_left:
    case c::cyan_right:
    case c::cyan_up:
    case c::cyan_down:
    case c::red_left:
    case c::red_right:
    case c::red_up:
    case c::red_down:
    case c::zoom_in:
    case c::zoom_out:
        return true;
    default:
        return false;
    }
}

} // namespace

// Keys reach the window from whichever of its controls has the focus, except the two that
// take typing and arrows themselves: the path box and the browser list. Buttons take the focus
// only by Tab, so a click on one leaves the keys with the pair.
void Tanaglyph_form::set_up_keys() {
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setFocusPolicy(Qt::TabFocus);
        }
        if (widget != path_edit && widget != file_listbox && !file_listbox->isAncestorOf(widget) &&
            !path_edit->isAncestorOf(widget)) {
            widget->installEventFilter(this);
        }
    }
    installEventFilter(this);
    // The keys start with the pair, not with the first button, and a click on a preview takes
    // them back from the path box or the list.
    for (image_view* preview : {static_cast<image_view*>(main_image), left_image, right_image}) {
        preview->setFocusPolicy(Qt::ClickFocus);
    }
    main_image->setFocus();
    main_image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(main_image, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        run_handler([&] { open_main_image_menu(at, main_image->mapToGlobal(at)); });
    });
    connect(main_image, &zoom_view::zoom_changed, this, [this] { update_readout(); });
    for (image_view* preview : {static_cast<image_view*>(main_image), left_image, right_image}) {
        connect(preview, &image_view::picture_changed, this, [this] {
            update_hint();
            update_readout();
        });
    }
    nudge_composition_.setSingleShot(true);
    nudge_composition_.setInterval(0);
    connect(&nudge_composition_, &QTimer::timeout, this, guarded([this] { compose_pair(); }));
    connect(&wiggle_timer_, &QTimer::timeout, this, guarded([this] { show_next_wiggle_frame(); }));
}

bool Tanaglyph_form::handle_key(QObject* watched, QKeyEvent* key) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == path_edit || path_edit->isAncestorOf(focus) ||
                             focus == file_listbox || file_listbox->isAncestorOf(focus))) {
        return false;
    }
    const key_binding* binding = binding_for(*key);
    if (binding == nullptr) {
        return false;
    }
    // A button reached by Tab is pressed by Space, as everywhere.
    if (key->key() == Qt::Key_Space && qobject_cast<const QAbstractButton*>(watched) != nullptr) {
        return false;
    }
    // Holding a key repeats nudges and zoom steps; a command repeated (a load, a swap, a
    // box) would only pile up behind the first.
    if (key->isAutoRepeat() && !repeats(binding->command)) {
        return true;
    }
    run_handler([&] { run_command(*binding); });
    return true;
}

void Tanaglyph_form::run_command(const key_binding& binding) {
    using c = window_command;
    const QPoint pointer = main_image->mapFromGlobal(QCursor::pos());
    switch (binding.command) {
    case c::cyan_left:
        return nudge(&layer_corrections::cyan_x_correction, -binding.pixels);
    case c::cyan_right:
        return nudge(&layer_corrections::cyan_x_correction, binding.pixels);
    case c::cyan_up:
        return nudge(&layer_corrections::cyan_y_correction, -binding.pixels);
    case c::cyan_down:
        return nudge(&layer_corrections::cyan_y_correction, binding.pixels);
    case c::red_left:
        return nudge(&layer_corrections::red_x_correction, -binding.pixels);
    case c::red_right:
        return nudge(&layer_corrections::red_x_correction, binding.pixels);
    case c::red_up:
        return nudge(&layer_corrections::red_y_correction, -binding.pixels);
    case c::red_down:
        return nudge(&layer_corrections::red_y_correction, binding.pixels);
    case c::load_left:
        return left_buttonClick();
    case c::load_right:
        return right_buttonClick();
    case c::swap:
        return swap_buttonClick();
    case c::create:
        return create_buttonClick();
    case c::export_anaglyph:
        return save_buttonClick();
    case c::reset:
        return reset_buttonclick();
    case c::next_method:
        return set_method(next_colour_method(method_, glasses_));
    case c::next_glasses:
        return set_glasses(next_glasses(glasses_));
    case c::next_layout:
        return set_layout(next_viewing_layout(layout_));
    case c::align:
        return align_command();
    case c::mode:
        return mode_buttonClick();
    case c::zoom_in:
        return main_image->zoom_in(pointer);
    case c::zoom_out:
        return main_image->zoom_out(pointer);
    case c::zoom_fit:
        return main_image->zoom_fit();
    case c::zoom_actual:
        return main_image->zoom_actual(pointer);
    case c::help:
        return show_shortcuts();
    case c::cancel:
        return cancel_work();
    case c::close:
        close();
        return;
    }
}

void Tanaglyph_form::nudge(std::int32_t layer_corrections::*correction, std::int32_t change) {
    if (nudge_composition_.isActive() || composing_.running()) {
        corrections_ = rebased_corrections(corrections_);
    }
    corrections_.*correction = checked_add(corrections_.*correction, change);
    if (left_loaded_ && right_loaded_) {
        nudge_composition_.start();
    }
    update_readout();
}

void Tanaglyph_form::finish_nudges() {
    if (nudge_composition_.isActive()) {
        compose_pair();
    }
}

// A composition under way counts as made: the command after it starts from the corrections it
// leaves, as it would had the composition been quicker than the user.
void Tanaglyph_form::settle_nudges() {
    if (nudge_composition_.isActive() || composing_.running()) {
        nudge_composition_.stop();
        corrections_ = rebased_corrections(corrections_);
    }
}

// One function builds the whole menu, so that a new entry is one more line here.
QMenu* Tanaglyph_form::main_image_menu(QPoint at) {
    auto* menu = new QMenu(this);
    menu->setObjectName("main_image_menu");
    const auto add = [&](const char* text, window_command command, auto action) {
        const std::string key = first_key_of(command);
        QAction* entry =
            menu->addAction(QString::fromUtf8(text) + (key.empty() ? "" : "\t" + to_qstring(key)));
        connect(entry, &QAction::triggered, this, guarded(action));
        return entry;
    };
    add("Zoom in", window_command::zoom_in, [this, at] { main_image->zoom_in(at); });
    add("Zoom out", window_command::zoom_out, [this, at] { main_image->zoom_out(at); });
    add("Fit", window_command::zoom_fit, [this] {
        main_image->zoom_fit();
    })->setEnabled(!main_image->zoom().fit);
    add("100 %", window_command::zoom_actual, [this, at] { main_image->zoom_actual(at); });
    menu->addSeparator();
    add("Align", window_command::align, [this] {
        align_command();
    })->setEnabled(left_loaded_ && right_loaded_);
    // A toggle: the right picture's levels matched to the left one's in every composition.
    QAction* match = menu->addAction(QStringLiteral("Match colours"));
    match->setObjectName(QStringLiteral("match_colours"));
    match->setCheckable(true);
    match->setChecked(match_colours_);
    connect(match, &QAction::triggered, this, guarded([this] { set_match_colours(!match_colours_); }));
    menu->addSeparator();
    // Radio items: one of a group is checked, and choosing one composes with it.
    const auto add_choice = [&](QMenu* to, QActionGroup* group, std::string_view label, bool chosen,
                                auto choose) {
        QAction* entry = to->addAction(to_qstring(std::string(label)));
        entry->setCheckable(true);
        entry->setChecked(chosen);
        entry->setActionGroup(group);
        connect(entry, &QAction::triggered, this, guarded(choose));
        return entry;
    };
    auto* methods = new QActionGroup(menu);
    for (const colour_method each : colour_methods) {
        add_choice(menu, methods, colour_method_label(each), each == method_, [this, each] {
            set_method(each);
        })->setEnabled(method_fits_glasses(each, glasses_));
    }
    QMenu* glasses_menu = menu->addMenu(QStringLiteral("Glasses"));
    glasses_menu->setObjectName("glasses_menu");
    auto* glasses_group = new QActionGroup(glasses_menu);
    for (const anaglyph_glasses each : all_glasses) {
        add_choice(glasses_menu, glasses_group, glasses_label(each), each == glasses_,
                   [this, each] { set_glasses(each); });
    }
    QMenu* layout_menu = menu->addMenu(QStringLiteral("View as"));
    layout_menu->setObjectName("layout_menu");
    auto* layouts = new QActionGroup(layout_menu);
    for (const viewing_layout each : viewing_layouts) {
        add_choice(layout_menu, layouts, viewing_layout_label(each), each == layout_,
                   [this, each] { set_layout(each); });
    }
    // What Export and the batch run write; the preview stays at full size, but for the
    // interleaved layouts, which cannot be shrunk after they are made.
    QMenu* size_menu = menu->addMenu(QStringLiteral("Export size"));
    size_menu->setObjectName("export_size_menu");
    size_menu->setAccessibleName(QStringLiteral("Export size"));
    auto* sizes = new QActionGroup(size_menu);
    for (const std::int32_t each : export_size_choices(export_max_side_)) {
        add_choice(size_menu, sizes, export_size_label(each), each == export_max_side_,
                   [this, each] { set_export_max_side(each); });
    }
    menu->addSeparator();
    add("Keyboard shortcuts", window_command::help, [this] { show_shortcuts(); });
    return menu;
}

// Built afresh at each opening, so that its checks and what it enables follow the window.
void Tanaglyph_form::open_main_image_menu(QPoint at, QPoint where) {
    QMenu* menu = main_image_menu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(where);
}

void Tanaglyph_form::show_shortcuts() {
    open_message_box({shortcut_help_text(), shortcuts_caption, message_box_buttons::ok}, {});
}

// An overflow that the next composition will report is no reason to leave the readout stale:
// it shows the corrections as they stand.
void Tanaglyph_form::update_readout() {
    preview_readout readout;
    try {
        readout.corrections = rebased_corrections(corrections_);
    } catch (const error&) {
        readout.corrections = corrections_;
    }
    // The colours matter only where the views are mixed.
    if (layout_ == viewing_layout::anaglyph) {
        readout.colour_method = colour_method_label(method_);
        readout.glasses = glasses_label(glasses_);
    }
    readout.layout = viewing_layout_label(layout_);
    readout.resampling = resampling_;
    readout.left_picture = {left_work_image_->width(), left_work_image_->height()};
    readout.depth = depth_;
    readout.colours_matched = match_colours_;
    readout.status = status_;
    readout.export_max_side = export_max_side_;
    readout.busy = busy_;
    readout.fit = main_image->zoom().fit;
    readout.scale = main_image->scale();
    main_image->set_readout(
        main_image->picture().empty() ? QString() : to_qstring(preview_readout_text(readout)));
}

void Tanaglyph_form::update_hint() {
    const bool nothing_shown = main_image->picture().empty() && left_image->picture().empty() &&
                               right_image->picture().empty();
    main_image->set_hint(nothing_shown
                             ? to_qstring(std::string(anaglyph_messages::first_step_hint) + "\n" +
                                          first_key_of(window_command::help) +
                                          anaglyph_messages::help_key_hint + "\n" +
                                          anaglyph_messages::menu_hint)
                             : QString());
}

} // namespace plexa
