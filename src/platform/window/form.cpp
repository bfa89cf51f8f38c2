#include "platform/window/form.h"

#include "platform/window/application.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <algorithm>

namespace plexa {

namespace {

constexpr Qt::WindowStates not_normal =
    Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

} // namespace

form::form(QWidget* parent) : QWidget(parent, Qt::Window) {}

QMargins form::frame() const {
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins current(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!current.isNull()) {
        known_frame_ = current;
    }
    return known_frame_;
}

int form::outer_left() const {
    return QWidget::x();
}
int form::outer_top() const {
    return QWidget::y();
}

int form::outer_width() const {
    const QMargins margins = frame();
    return QWidget::width() + margins.left() + margins.right();
}

int form::outer_height() const {
    const QMargins margins = frame();
    return QWidget::height() + margins.top() + margins.bottom();
}

screen_rect form::outer_bounds() const {
    return {outer_left(), outer_top(), outer_width(), outer_height()};
}

void form::set_outer_bounds(int left, int top, int width, int height) {
    apply_bounds(left, top, width, height, true);
}

void form::set_outer_left(int left) {
    set_outer_bounds(left, outer_top(), outer_width(), outer_height());
}
void form::set_outer_width(int width) {
    set_outer_bounds(outer_left(), outer_top(), width, outer_height());
}

void form::set_designed_bounds(int left, int top, int width, int height) {
    apply_bounds(left, top, width, height, false);
}

bool form::is_maximised() const {
    return windowState().testFlag(Qt::WindowMaximized);
}

void form::set_maximised(bool maximised) {
    setWindowState(maximised ? (windowState() | Qt::WindowMaximized)
                             : (windowState() & ~Qt::WindowMaximized));
}

void form::set_minimum_outer_size(int width, int height) {
    minimum_outer_size_ = QSize(width, height);
    minimum_height_is_client_ = false;
    apply_minimum_size();
}

void form::set_minimum_outer_width_client_height(int width, int client_height) {
    minimum_outer_size_ = QSize(width, client_height);
    minimum_height_is_client_ = true;
    apply_minimum_size();
}

void form::apply_minimum_size() {
    const QMargins margins = frame();
    const int frame_height = minimum_height_is_client_ ? 0 : margins.top() + margins.bottom();
    setMinimumSize(std::max(0, minimum_outer_size_.width() - margins.left() - margins.right()),
                   std::max(0, minimum_outer_size_.height() - frame_height));
}

void form::create_form() {
    run_handler([this] { FormCreate(); });
}

void form::destroy_form() {
    hide();
    run_handler([this] { FormDestroy(); });
}

bool form::FormCanResize(int&, int&) {
    return true;
}

bool form::size_accepted(int width, int height) {
    bool accepted = false;
    // An error in the handler refuses the change after the error box.
    run_handler([&] { accepted = FormCanResize(width, height); });
    return accepted;
}

void form::apply_bounds(int left, int top, int width, int height, bool ask) {
    const bool resizes = width != outer_width() || height != outer_height();
    const bool accepted = resizes && (!ask || size_accepted(width, height));
    const unsigned events_before = resize_events_;
    ++applying_;
    if (!testAttribute(Qt::WA_WState_Created) && !frame().isNull()) {
        // Closing a window drops its native window, and Qt then takes a position as the
        // frame's while still reporting it less the last frame: a closed window moved by the
        // program, as when the main window leaves batch mode at the end, would be stored moved
        // by its frame. A native window again, even hidden, keeps the two in step.
        create();
    }
    if (left != outer_left() || top != outer_top()) {
        move(left, top);
    }
    if (accepted) {
        apply_client_size(width, height);
    }
    --applying_;
    if (accepted && ask && resize_events_ == events_before) {
        // Qt holds back the resize event of a hidden window until it is shown; the layout must
        // follow the size now.
        raise_resize();
    }
}

void form::apply_client_size(int outer_width, int outer_height) {
    const QMargins margins = frame();
    const bool frame_known = !margins.isNull();
    ++applying_;
    resize(std::max(0, outer_width - margins.left() - margins.right()),
           std::max(0, outer_height - margins.top() - margins.bottom()));
    --applying_;
    accepted_client_size_ = size();
    pending_outer_size_ = frame_known ? QSize() : QSize(outer_width, outer_height);
}

// Once the window manager has told the frame, an outer size set before is set again with the
// frame subtracted, without asking again: it was accepted when it was set.
void form::settle_frame() {
    if (applying_ != 0 || frame().isNull()) {
        return;
    }
    // The minimum first: set while the frame was unknown, it is too large by the frame and would
    // keep the size below from giving the frame's room back.
    if (minimum_outer_size_.isValid()) {
        apply_minimum_size();
    }
    // A maximised window's normal size is settled when it is restored.
    if (pending_outer_size_.isValid() && !(windowState() & not_normal)) {
        const QSize wanted = pending_outer_size_;
        apply_client_size(wanted.width(), wanted.height());
    }
}

void form::raise_resize() {
    run_handler([this] { FormResize(); });
}

void form::closeEvent(QCloseEvent* event) {
    close_action action = close_action::caHide;
    if (!run_handler([&] { FormClose(action); })) {
        action = close_action::caNone;
    }
    if (action == close_action::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (main_window_) {
        request_quit();
    }
}

void form::resizeEvent(QResizeEvent* event) {
    ++resize_events_;
    QWidget::resizeEvent(event);
    if (undoing_) {
        return;
    }
    const Qt::WindowStates state = windowState();
    const bool state_changed = state != state_at_last_resize_;
    state_at_last_resize_ = state;
    if (applying_ == 0) {
        settle_frame();
    }
    // Qt cannot veto a size the user drags the frame to, so a refused one is undone at once.
    // Maximising and restoring are taken as they come.
    const bool normal = !(state & not_normal);
    const bool changed = accepted_client_size_.isValid() && size() != accepted_client_size_;
    if (applying_ == 0 && normal && !state_changed && changed) {
        const QMargins margins = frame();
        if (!size_accepted(width() + margins.left() + margins.right(),
                           height() + margins.top() + margins.bottom())) {
            undoing_ = true;
            resize(accepted_client_size_);
            undoing_ = false;
            return;
        }
    }
    if (applying_ == 0) {
        if (normal && changed) {
            // The user chose another size: an outer size still waiting for the frame is void.
            pending_outer_size_ = QSize();
        }
        accepted_client_size_ = size();
    }
    raise_resize();
}

void form::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    settle_frame();
}

void form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    settle_frame();
}

} // namespace plexa
