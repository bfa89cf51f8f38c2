/*
 * Builds the main window from controls at fixed places, and runs it from creation to close, along
 * with the bookkeeping of its background work. The constructor makes the controls and ties their
 * clicks to handler methods; link_batch and set_start_folders come before FormCreate, which puts
 * the pictures and corrections in their empty state and loads the settings. Jobs report to
 * job_started and job_ended, which share a delay timer and a flag to decide when the busy bar
 * shows, with idle() as the common test. FormClose may put a close off during a batch run,
 * FormDestroy saves the settings, and the destructor waits for the pool.
 */
#include "main_window/anaglyph_form.h"

#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <string>
#include <string_view>

namespace plexa {

namespace {

// Positions are left, top, width, height inside the parent, as designed.
template <class Widget>
Widget* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    // The parent given here owns the widget and deletes it, so the raw pointers kept by the window
    // need no delete of their own.
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The file and progress panels pass false for `bevel` and so get no raised edge; the other panels
// take the default.
QFrame* make_panel(QWidget* parent, const char* name, int left, int top, int width, int height,
                   bool bevel = true) {
    auto* panel = make<QFrame>(parent, name, left, top, width, height);
    if (bevel) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
    }
    return panel;
}

// Works on a copy of the font, so a caption keeps its widget's family and size and only gains
// weight.
QFont bold(QFont font) {
    font.setBold(true);
    return font;
}

template <class Widget>
Widget* make_captioned(QWidget* parent, const char* name, const char* caption, int left, int top,
                       int width, int height) {
    auto* widget = make<Widget>(parent, name, left, top, width, height);
    widget->setText(caption);
    widget->setFont(bold(widget->font()));
    return widget;
}

// A label takes the room its caption needs in the platform's font. It grows to the left, since
// its right edge lines up with the arrows beside it, and evenly up and down.
QLabel* fit_caption(QLabel* label) {
    // The hint depends on the font, so the caption must already be bold when it is measured;
    // make_captioned sees to that.
    const QSize needed = label->sizeHint();
    QRect place = label->geometry();
    // QRect::right() is left + width - 1, hence the + 1. With the Left label at 376, 23 wide,
    // right() is 398; a caption needing 30 moves the left edge to 369, and the label still ends
    // just before the arrow at 400.
    if (needed.width() > place.width()) {
        place.setLeft(place.right() + 1 - needed.width());
    }
    if (needed.height() > place.height()) {
        // setTop keeps the bottom edge and so changes the height, which is why setHeight must
        // follow. From top 16 and height 13, a need of 17 gives top 14 and height 17: two pixels
        // more above and two below. An odd excess puts its extra pixel below.
        place.setTop(place.top() - (needed.height() - place.height()) / 2);
        place.setHeight(needed.height());
    }
    label->setGeometry(place);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QToolButton* make_glyph_button(QWidget* parent, const char* name, QStyle::StandardPixmap glyph,
                               int left, int top, int size, int glyph_size) {
    auto* button = make<QToolButton>(parent, name, left, top, size, size);
    // The icon comes from the widget style, so the glyphs look as they do elsewhere on the
    // platform.
    button->setIcon(button->style()->standardIcon(glyph));
    button->setIconSize(QSize(glyph_size, glyph_size));
    return button;
}

QToolButton* make_arrow(QWidget* parent, const char* name, QStyle::StandardPixmap arrow, int left,
                        int top) {
    auto* button = make_glyph_button(parent, name, arrow, left, top, 16, 12);
    // Auto-raise draws the button flat until the pointer is over it, which keeps the small crosses
    // of arrows light.
    button->setAutoRaise(true);
    return button;
}

// Screen readers, and whatever drives the program from outside, find a control by its
// accessible name; a control without a caption gets one, and a glyph button a tooltip too.
template <class Widget> Widget* described(Widget* widget, const char* name, const char* tip = "") {
    // An empty `tip` leaves the widget without a tooltip.
    widget->setAccessibleName(name);
    widget->setToolTip(tip);
    return widget;
}

// The arrows move a layer by one pixel; `layer` is "red" or "cyan", `way` the arrow's.
QToolButton* make_layer_arrow(QWidget* parent, const char* name, QStyle::StandardPixmap arrow,
                              int left, int top, const char* layer, const char* way) {
    // The string_view makes this compare the text; comparing the two char pointers would compare
    // addresses. Whatever is not "red" is described as the right picture's layer.
    const bool red = std::string_view(layer) == "red";
    const std::string accessible = std::string("Move ") + layer + " layer " + way;
    const std::string tip = std::string("Move the ") + layer + " layer (the " +
                            (red ? "left" : "right") + " picture) " + way + " by one pixel";
    // Both strings live until described returns, and Qt takes its own copies of the texts, so
    // passing c_str() is enough.
    return described(make_arrow(parent, name, arrow, left, top), accessible.c_str(), tip.c_str());
}

} // namespace

Tanaglyph_form::Tanaglyph_form() : open_plexa_file(set_file_filter) {
    setObjectName("anaglyph_form");
    setWindowTitle("anaglyph_form");
    set_designed_bounds(11, 110, 929, 445);

    main_panel = make_panel(this, "main_panel", 0, 0, 921, 418);
    // With no margins the layout makes main_panel follow the window's client area, so the size
    // given above holds only until the first layout pass.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(main_panel);

    left_right_images_panel = make_panel(main_panel, "left_right_images_panel", 0, 0, 257, 361);
    left_image = make<image_view>(left_right_images_panel, "left_image", 8, 9, 241, 168);
    right_image = make<image_view>(left_right_images_panel, "right_image", 8, 184, 241, 169);

    main_image_panel = make_panel(main_panel, "main_image_panel", 257, 0, 472, 361);
    main_image = make<zoom_view>(main_image_panel, "main_image", 8, 8, 457, 345);
    left_image->setAccessibleName("Left picture");
    right_image->setAccessibleName("Right picture");
    main_image->setAccessibleName("Anaglyph");

    // The strip spans both picture panels, 257 + 472 = 729 wide, and starts where they end, at
    // 361; with its own 57 that makes main_panel's height of 418.
    control_panel = make_panel(main_panel, "control_panel", 0, 361, 729, 57);
    left_button = make_captioned<QPushButton>(control_panel, "left_button", "Left", 8, 14, 59, 25);
    right_button =
        make_captioned<QPushButton>(control_panel, "right_button", "Right", 80, 14, 59, 25);
    swap_button =
        make_captioned<QPushButton>(control_panel, "swap_button", "Swap", 160, 14, 59, 25);
    create_button =
        make_captioned<QPushButton>(control_panel, "create_button", "Create", 232, 14, 59, 25);
    save_button =
        make_captioned<QPushButton>(control_panel, "save_button", "Export", 304, 14, 59, 25);
    left_label =
        fit_caption(make_captioned<QLabel>(control_panel, "left_label", "Left", 376, 16, 23, 13));
    // Four 16-pixel arrows form a cross around an empty middle: left at 400, up and down at 416,
    // right at 432. The cyan arrows repeat it 96 pixels further right.
    red_up_correction_button = make_layer_arrow(control_panel, "red_up_correction_button",
                                                QStyle::SP_ArrowUp, 416, 3, "red", "up");
    red_left_correction_button = make_layer_arrow(control_panel, "red_left_correction_button",
                                                  QStyle::SP_ArrowLeft, 400, 19, "red", "left");
    red_right_correction_button = make_layer_arrow(control_panel, "red_right_correction_button",
                                                   QStyle::SP_ArrowRight, 432, 19, "red", "right");
    red_down_correction_button = make_layer_arrow(control_panel, "red_down_correction_button",
                                                  QStyle::SP_ArrowDown, 416, 35, "red", "down");
    right_label =
        fit_caption(make_captioned<QLabel>(control_panel, "right_label", "Right", 456, 16, 31, 13));
    cyan_up_correction_button = make_layer_arrow(control_panel, "cyan_up_correction_button",
                                                 QStyle::SP_ArrowUp, 512, 3, "cyan", "up");
    cyan_left_correction_button = make_layer_arrow(control_panel, "cyan_left_correction_button",
                                                   QStyle::SP_ArrowLeft, 496, 19, "cyan", "left");
    cyan_right_correction_button =
        make_layer_arrow(control_panel, "cyan_right_correction_button", QStyle::SP_ArrowRight, 528,
                         19, "cyan", "right");
    cyan_down_correction_button = make_layer_arrow(control_panel, "cyan_down_correction_button",
                                                   QStyle::SP_ArrowDown, 512, 33, "cyan", "down");
    reset_button =
        make_captioned<QPushButton>(control_panel, "reset_button", "Reset", 560, 16, 65, 25);
    mode_button =
        make_captioned<QPushButton>(control_panel, "mode_button", "Mode", 632, 16, 65, 25);
    // The strip's only free room, right of Mode; the controls as designed keep their places.
    menu_button_ = described(make<QToolButton>(control_panel, "menu_button", 702, 16, 22, 25),
                             "Commands",
                             "Align, colour method, glasses, View as, zoom and export size");
    menu_button_->setArrowType(Qt::DownArrow);
    // Where FormCanResize stops taking sizes in single mode, so that a drag stops there too.
    // Batch mode's wider limit is left to FormCanResize: a maximised window must keep its size.
    set_minimum_outer_width_client_height(control_panel->width() + 2, control_panel->height() + 63);

    // This panel and progress_panel lie to the right of the strip, past its 729 pixels, and both
    // start hidden.
    file_panel = make_panel(main_panel, "file_panel", 730, 0, 193, 353, false);
    path_edit =
        described(make<QLineEdit>(file_panel, "path_edit", 8, 8, 129, 21), "Picture folder");
    path_button = described(
        make_glyph_button(file_panel, "path_button", QStyle::SP_DirOpenIcon, 142, 8, 22, 16),
        "Open picture folder", "Choose the pictures of a batch, starting in the picture folder");
    plexa_button = described(
        make_glyph_button(file_panel, "plexa_button", QStyle::SP_DriveFDIcon, 166, 8, 22, 16),
        "Open set file", "Open a set file and add its pairs to the list");
    file_listbox =
        described(make<QListWidget>(file_panel, "file_listbox", 8, 32, 180, 321), "Pairs");
    // A list widget gets its mouse presses through its viewport, so a filter on the list itself
    // would miss them.
    file_listbox->viewport()->installEventFilter(this);
    file_panel->hide();

    progress_panel = make_panel(main_panel, "progress_panel", 730, 352, 193, 65, false);
    save_progress = make<QProgressBar>(progress_panel, "save_progress", 10, 6, 178, 21);
    save_batch_button =
        make_captioned<QPushButton>(progress_panel, "save_batch_button", "Save", 9, 34, 89, 25);
    clear_batch_button =
        make_captioned<QPushButton>(progress_panel, "clear_batch_button", "Clear", 98, 34, 89, 25);
    progress_panel->hide();

    // One path for the plain buttons: the member pointer is captured by value, since it is used
    // long after this lambda has returned, and the call is wrapped by guarded. With `this` as the
    // context object, the connection ends with the window.
    const auto on_click = [this](QAbstractButton* button, void (Tanaglyph_form::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                guarded([this, handler] { (this->*handler)(); }));
    };
    on_click(left_button, &Tanaglyph_form::left_buttonClick);
    on_click(right_button, &Tanaglyph_form::right_buttonClick);
    on_click(swap_button, &Tanaglyph_form::swap_buttonClick);
    on_click(create_button, &Tanaglyph_form::create_buttonClick);
    on_click(save_button, &Tanaglyph_form::save_buttonClick);
    on_click(red_up_correction_button, &Tanaglyph_form::red_up_correction_buttonClick);
    on_click(red_left_correction_button, &Tanaglyph_form::red_left_correction_buttonClick);
    on_click(red_right_correction_button, &Tanaglyph_form::red_right_correction_buttonClick);
    on_click(red_down_correction_button, &Tanaglyph_form::red_down_correction_buttonClick);
    on_click(cyan_up_correction_button, &Tanaglyph_form::cyan_up_correction_buttonClick);
    on_click(cyan_left_correction_button, &Tanaglyph_form::cyan_left_correction_buttonClick);
    on_click(cyan_right_correction_button, &Tanaglyph_form::cyan_right_correction_buttonClick);
    on_click(cyan_down_correction_button, &Tanaglyph_form::cyan_down_correction_buttonClick);
    on_click(reset_button, &Tanaglyph_form::reset_buttonclick);
    on_click(mode_button, &Tanaglyph_form::mode_buttonClick);
    on_click(path_button, &Tanaglyph_form::path_buttonClick);
    on_click(plexa_button, &Tanaglyph_form::plexa_buttonClick);
    on_click(save_batch_button, &Tanaglyph_form::save_batch_buttonClick);
    on_click(clear_batch_button, &Tanaglyph_form::clear_batch_buttonClick);
    // Below the button, as a menu button's menu opens; its zoom entries aim at the preview's
    // centre, which has no pointer over it.
    connect(menu_button_, &QAbstractButton::clicked, this, guarded([this] {
                open_main_image_menu(main_image->rect().center(),
                                     menu_button_->mapToGlobal(menu_button_->rect().bottomLeft()));
            }));

    set_up_keys();
    // Without this Qt sends the window no drag events, and dropEvent would not run.
    setAcceptDrops(true);
    set_up_jobs();
}

// Every job is cancelled, the export too, before the wait, so that the wait is no longer than it
// must be. The wait has to happen here, while the members still exist: the job objects are
// declared after the pool and so are destroyed before it, too early for the pool's own destructor
// to protect them.
Tanaglyph_form::~Tanaglyph_form() {
    for (window_job* job : jobs_) {
        job->cancel();
    }
    job_threads_.waitForDone();
}

// Work that ends at once shows nothing; only past the delay does the window say it is busy, with
// a moving bar in the margin under the preview (the pointer keeps its shape over the rest of
// the screen: the window still answers). The preview itself holds no control.
void Tanaglyph_form::set_up_jobs() {
    // At most four pool threads work at once; further work queues until one is free.
    job_threads_.setMaxThreadCount(4);
    job_progress_ = new QProgressBar(main_image_panel);
    job_progress_->setObjectName("job_progress");
    job_progress_->setAccessibleName("Working");
    // An equal minimum and maximum of 0 makes Qt draw a moving bar with no percentage.
    job_progress_->setRange(0, 0);
    job_progress_->setTextVisible(false);
    job_progress_->hide();
    busy_delay_.setSingleShot(true);
    busy_delay_.setInterval(300);
    connect(&busy_delay_, &QTimer::timeout, this, [this] { show_job_progress(); });
    // The names go by position, so this list must keep the order and the length of jobs_ in the
    // header; a job added there without a name here would read past the end.
    const char* names[] = {"left_loading", "right_loading", "pair_loading", "aligning",
                           "composing",    "exporting",     "batch_saving", "record_showing"};
    for (std::size_t at = 0; at < jobs_.size(); ++at) {
        jobs_[at]->setObjectName(names[at]);
    }
    for (window_job* job : jobs_) {
        connect(job, &window_job::started, this, [this] { job_started(); });
        connect(job, &window_job::ended, this, [this] { job_ended(); });
    }
}

// Besides running jobs, a nudge whose composition still waits on its timer and commands held back
// by when_composed count as work, since what they ask for is not on show yet.
bool Tanaglyph_form::idle() const {
    for (const window_job* job : jobs_) {
        if (job->running()) {
            return false;
        }
    }
    return !nudge_composition_.isActive() && after_composition_.empty();
}

// A job that starts while the delay runs does not restart it: with one job starting at 0 ms and
// another at 200 ms, the bar is still due at 300 ms, not 500.
void Tanaglyph_form::job_started() {
    if (!busy_delay_.isActive() && !busy_shown_) {
        busy_delay_.start();
    }
}

void Tanaglyph_form::show_job_progress() {
    // The delay may run out with nothing left to wait for, since job_ended stops it only if the
    // window is idle at that moment.
    if (idle()) {
        return;
    }
    busy_shown_ = true;
    main_image->setCursor(Qt::BusyCursor);
    // Computed at each showing, because the preview may have been resized. As designed, the
    // preview's bottom() is 352 in a panel 361 high: the bar starts at 353 and is 361 - 352 - 2 =
    // 7 high, which leaves the last row to the panel's bevel.
    const QRect preview = main_image->geometry();
    job_progress_->setGeometry(preview.left(), preview.bottom() + 1, preview.width(),
                               main_image_panel->height() - preview.bottom() - 2);
    job_progress_->show();
}

void Tanaglyph_form::job_ended() {
    // While other work runs or waits, the timer and the bar are left as they are, so a chain of
    // jobs shows one unbroken busy state.
    if (!idle()) {
        return;
    }
    busy_delay_.stop();
    if (busy_shown_) {
        busy_shown_ = false;
        main_image->unsetCursor();
        job_progress_->hide();
    }
    // Sent last, so that listeners find the cursor and the bar already back to normal.
    emit became_idle();
}

// What was asked for and is not yet on show is dropped; the pictures, corrections and anaglyph
// on show stay. An export cannot stop half way through its file, so it finishes.
void Tanaglyph_form::cancel_work() {
    // A load applies its side only while its request is the latest, so raising both counts
    // outdates results that are already on their way.
    ++side_requests_[0];
    ++side_requests_[1];
    // The follow-up work is dropped before the jobs are cancelled; otherwise a job's end could
    // still lead to another composition or a held-back command, and idle() would not yet be true.
    compose_again_ = false;
    after_composition_.clear();
    nudge_composition_.stop();
    for (window_job* job : jobs_) {
        if (job != &exporting_) {
            job->cancel();
        }
    }
    save_progress->setValue(0);
}

// A key press that handle_key takes stops here and does not reach the watched control. A mouse
// press in the pair list is handled and then passed on, so the list still does its own work with
// it.
bool Tanaglyph_form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handle_key(watched, static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == file_listbox->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        run_handler(
            [&] { file_listboxMouseDown(press->button(), press->modifiers(), at.x(), at.y()); });
    }
    return form::eventFilter(watched, event);
}

// Only the table's address is kept, so the table must outlive its use by this window. The link has
// to be in place before a close as well: FormClose calls its `processing`, and an empty
// std::function throws when called.
void Tanaglyph_form::link_batch(record_table& table, pairing_dialog_link link) {
    records_ = &table;
    pairing_ = std::move(link);
}

void Tanaglyph_form::set_start_folders(std::string program_folder, std::string load_folder) {
    program_folder_ = std::move(program_folder);
    load_folder_ = std::move(load_folder);
}

void Tanaglyph_form::FormCreate() {
    left_loaded_ = false;
    right_loaded_ = false;
    // Every Bitmap is 24-bit, main_image's included; the work pictures start empty.
    left_work_image_ = std::make_shared<const Bitmap>();
    right_work_image_ = std::make_shared<const Bitmap>();
    // Empty bitmaps rather than null pointers, because the accessors in the header dereference
    // these without a check.
    result_work_image_ = std::make_shared<const Bitmap>();
    // Unlike the pictures above, the two composition buffers may be null.
    own_result_.reset();
    spare_result_.reset();
    corrections_ = layer_corrections{};
    resampling_ = pair_resampling{};
    depth_ = depth_budget{};
    // Both texts depend on the pictures and corrections, so they are refreshed after those have
    // been reset.
    update_hint();
    update_readout();
    resizing_ = false;
    set_mode(false);
    resize_form();
    // Comes last, so that none of the defaults set above can overwrite what the settings file
    // brings.
    load_settings();
}

// During a batch run the window stays until the question is answered; the answer comes from the
// event loop, and OK closes it again, the run told to stop.
void Tanaglyph_form::FormClose(close_action& action) {
    if (!pairing_.processing() || close_confirmed_) {
        action = close_action::caFree;
        return;
    }
    action = close_action::caNone;
    // A further attempt to close while the question is open is refused without asking a second
    // time.
    if (close_question_open_) {
        return;
    }
    // Set before asking, so that the answer, however soon it comes, is what clears it; set
    // afterwards, it could stay true and block every later question.
    close_question_open_ = true;
    pairing_.ask_during_run(
        {anaglyph_messages::abort_question, anaglyph_messages::abort_caption,
         message_box_buttons::ok_cancel},
        [this](message_box_result answer) {
            close_question_open_ = false;
            if (answer != message_box_result::ok) {
                return;
            }
            pairing_.request_abort();
            // Must be set before close(), which leads back to FormClose: the run may not have
            // stopped yet, and without the flag the same question would come up again.
            close_confirmed_ = true;
            close();
        });
}

void Tanaglyph_form::FormDestroy() {
    // A window in batch mode goes back to single mode and its size before the settings are saved.
    // A maximised one is left as it is, mode included.
    if (batch_mode_ && !is_maximised()) {
        set_mode(false);
        resize_form();
    }
    save_settings();
}

} // namespace plexa
