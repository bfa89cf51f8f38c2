#pragma once

#include "platform/core/geometry.h"

#include <QMargins>
#include <QSize>
#include <QWidget>

namespace plexa {

// What a close handler decides: refuse the close, hide the window, or let it go. For the main
// window anything but caNone ends the program.
enum class close_action { caNone, caHide, caFree };

// A top-level window of the program. Geometry is outer, frame included, the way the settings
// file stores it and the size arithmetic reasons; the events every window has (creation, close,
// destruction, resize, size acceptance) are virtual handlers entered through run_handler.
//
// Frames: a window manager tells a window's frame only once the window is shown. Until then the
// outer size is taken as the client size plus the last frame known (none at first), and an outer
// size set meanwhile is set again, frame subtracted, as soon as the frame is known. A window so
// reopens exactly as large as it closed instead of growing by its frame on every start.
class form : public QWidget {
    Q_OBJECT

public:
    explicit form(QWidget* parent = nullptr);

    int outer_left() const;
    int outer_top() const;
    int outer_width() const;
    int outer_height() const;
    screen_rect outer_bounds() const;
    int client_width() const { return QWidget::width(); }
    int client_height() const { return QWidget::height(); }

    // Size changes made by the program pass FormCanResize first; a refused size leaves the size
    // as it was while a move asked for with it still happens. An accepted one raises FormResize.
    void set_outer_bounds(int left, int top, int width, int height);
    void set_outer_left(int left);
    void set_outer_width(int width);

    bool is_maximised() const;
    // Before the window is shown this decides how it opens; the outer bounds set stay its normal
    // (restored) rectangle.
    void set_maximised(bool maximised);

    // The smallest outer size the user can drag the window to, frame subtracted once known.
    // Sizes FormCanResize refuses are undone anyway; this keeps the drag from showing them.
    void set_minimum_outer_size(int width, int height);
    // The same for a window whose height limit is on its client area, frame not counted.
    void set_minimum_outer_width_client_height(int width, int client_height);

    // The main window: an accepted close ends the program.
    void set_main_window(bool main_window) { main_window_ = main_window; }

    // Runs FormCreate; call once the derived window is built.
    void create_form();
    // Hides the window and runs FormDestroy; call before deleting it.
    void destroy_form();

    virtual void FormCreate() {}
    // `action` comes in as caHide.
    virtual void FormClose(close_action&) {}
    virtual void FormDestroy() {}
    virtual void FormResize() {}
    // Asked before a size change with the proposed outer size; false refuses it.
    virtual bool FormCanResize(int& new_width, int& new_height);

protected:
    // The designed place and size, before any handler runs: no size acceptance, no FormResize.
    void set_designed_bounds(int left, int top, int width, int height);

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QMargins frame() const;
    bool size_accepted(int width, int height);
    void apply_bounds(int left, int top, int width, int height, bool ask);
    void apply_client_size(int outer_width, int outer_height);
    void settle_frame();
    void apply_minimum_size();
    void raise_resize();

    mutable QMargins known_frame_;
    QSize pending_outer_size_; // set while the frame was unknown; invalid when none
    QSize minimum_outer_size_; // invalid when none
    bool minimum_height_is_client_ = false;
    QSize accepted_client_size_;
    Qt::WindowStates state_at_last_resize_ = Qt::WindowNoState;
    int applying_ = 0;     // program-made geometry changes under way
    bool undoing_ = false; // going back from a refused size the user dragged to
    unsigned resize_events_ = 0;
    bool main_window_ = false;
};

} // namespace plexa
