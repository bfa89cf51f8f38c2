#pragma once

#include "align/pair_alignment.h"
#include "batch/pair_step.h"
#include "batch/record_table.h"
#include "compose/colour_method.h"
#include "compose/composer.h"
#include "compose/glasses.h"
#include "compose/viewing_layout.h"
#include "main_window/window_job.h"
#include "main_window/zoom_view.h"
#include "picture/bitmap.h"
#include "picture/picture_file.h"
#include "picture/stereo_codec.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/form.h"
#include "platform/window/message_box.h"
#include "sets/set_file.h"
#include "window_rules/picture_drop.h"
#include "window_rules/shortcut_table.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plexa {

class image_view;
struct fixed_sizes;

// What the main window needs of the pairing dialog, handed in by whoever creates both.
struct pairing_dialog_link {
    // Shows the dialog with the pictures chosen from `folder` and `name` (possibly a mask);
    // false when the user cancelled.
    std::function<bool(const std::string& folder, const std::string& name)> select_files;
    std::function<void()> hide;
    // A batch run is under way; the close question asks before the program may end.
    std::function<bool()> processing;
    std::function<void()> request_abort;
    // Opens a question; a batch run under way waits for its answer.
    std::function<void(const message_box_request& request, message_box_answer answered)>
        ask_during_run;
    // Tells, the pairing dialog's way, that reading `path` failed with `failure`.
    std::function<void(const std::string& path, std::exception_ptr failure)> report_load_failure;
};

// The main window: one stereo pair at a time (load, swap, compose, nudge, reset, export) and,
// in batch mode, the file panel with the browser of batch and set pairs.
//
// Its methods are split by topic: anaglyph_form.cpp (components, creation, close, destruction),
// anaglyph_pair_commands.cpp, anaglyph_layout.cpp, anaglyph_settings.cpp,
// anaglyph_batch_browser.cpp and anaglyph_drops.cpp (drops and the files named at start).
class Tanaglyph_form : public form {
    Q_OBJECT

public:
    Tanaglyph_form();
    // Waits for the work under way: it reads the window's pictures.
    ~Tanaglyph_form() override;

    // The open-picture dialog, whose choices (folder, filter, multiple selection) persist from
    // one use to the next; the pairing dialog is handed the same one. Every dialog of the window
    // shows through the platform's file dialog service, which tests replace with scripted answers;
    // this is the one way from outside to the window's dialogs.
    picture_open_dialog& picture_dialog() { return open_picture_dialog; }

    // What the window holds, read-only from outside: its commands keep the pictures, the
    // corrections, the preview and the readout in step.
    bool left_loaded() const { return left_loaded_; }
    bool right_loaded() const { return right_loaded_; }
    const Bitmap& left_work_image() const { return *left_work_image_; }
    const Bitmap& right_work_image() const { return *right_work_image_; }
    const Bitmap& result_work_image() const { return *result_work_image_; }
    const layer_corrections& corrections() const { return corrections_; }
    const pair_resampling& resampling() const { return resampling_; }
    bool batch_mode() const { return batch_mode_; }
    colour_method method() const { return method_; }
    anaglyph_glasses glasses() const { return glasses_; }
    viewing_layout layout() const { return layout_; }
    int wiggle_ms() const { return wiggle_ms_; }
    // The longest side Export (and the batch run) writes; 0 for full size.
    std::int32_t export_max_side() const { return export_max_side_; }
    std::uint64_t compositions_made() const { return compositions_made_; }
    // No load, Align, composition, export, batch save or re-show is under way or waiting:
    // what the last command asked for is on show.
    bool idle() const;

    // The next Create, nudge or batch run starts from `given`, and the readout tells them: a
    // batch pair's composing that failed part way hands back the corrections it left.
    void set_corrections(const layer_corrections& given);

    // Before create_form: the record table the browser lists, shared with the pairing dialog.
    void link_batch(record_table& table, pairing_dialog_link link);
    // Before create_form: the executable's folder, ending in path_separator (the settings file
    // and sets without a path of their own are there), and the first argument's folder, else
    // the program's, where the picture dialogs start until the settings file names another.
    void set_start_folders(std::string program_folder, std::string load_folder);
    const std::string& program_folder() const { return program_folder_; }
    const std::string& load_folder() const { return load_folder_; }
    // The monitor the window was placed on at start.
    std::int32_t monitor_index() const { return monitor_index_; }
    // A layout pass is running: no size change is taken meanwhile.
    bool resizing() const { return resizing_; }

    // The options pairs are made with here, for this window and its batch run alike.
    pair_options pair_options_now() const;

    // Creation, close and destruction.
    void FormCreate() override;
    void FormClose(close_action& action) override;
    void FormDestroy() override;

    // Composing: only when `go`, with the window's corrections (which it may rebase); the
    // result is then shown in main_image.
    void create_image(bool go, Bitmap& result, const Bitmap& left, const Bitmap& right);

    // A composition made elsewhere (a batch run) becomes this window's latest: the corrections
    // it left are taken over and the anaglyph is shown.
    void take_composition(const Bitmap& result, const layer_corrections& composed_with);
    // The same for a composition the window may keep: it goes on show without a copy, and the
    // picture it replaces there is handed back, so that the batch run composes the next pair
    // into its buffer.
    Bitmap adopt_composition(Bitmap&& result, const layer_corrections& composed_with);

    // Pair commands. Left and Right take a stereo file as both pictures at once. Loads, Align,
    // composing and Export run off the UI thread; their results are applied as they arrive.
    // Loads the sides `pair` names (both from one stereo file when it names that for both),
    // as a drop does; a picture that cannot be read gets the load's error box and changes
    // nothing.
    void load_pair(const dropped_pair& pair);
    // Loads what the command line's --open names, as a drop does, or lists its set files in
    // the browser; what cannot be opened gets its error box and changes nothing.
    void open_files(const std::vector<std::string>& paths);
    void save_image();
    void left_buttonClick();
    void right_buttonClick();
    void swap_buttonClick();
    void create_buttonClick();
    void save_buttonClick();
    void red_up_correction_buttonClick();
    void red_down_correction_buttonClick();
    void red_left_correction_buttonClick();
    void red_right_correction_buttonClick();
    void cyan_up_correction_buttonClick();
    void cyan_down_correction_buttonClick();
    void cyan_left_correction_buttonClick();
    void cyan_right_correction_buttonClick();
    void reset_buttonclick();
    // Sets the corrections that align the pair and composes, as that many nudges would; what
    // the alignment has to say shows in the readout.
    void align_command();
    // Matching the right picture's levels to the left one's on or off; composes with it.
    void set_match_colours(bool on);
    bool match_colours() const { return match_colours_; }
    // Takes `chosen` for Create, the nudges and the batch run, and composes with it.
    void set_method(colour_method chosen);
    // The same for the glasses (a method without weights for them gives way to Colour) and
    // for the layout the preview, Export and the batch run show the pair in.
    void set_glasses(anaglyph_glasses chosen);
    void set_layout(viewing_layout chosen);
    // The longest side of what Export and the batch run write from now on (0: full size); the
    // preview stays at full size.
    void set_export_max_side(std::int32_t chosen);

    // Layout and modes.
    void resize_form();
    void set_mode(bool batch);
    void FormResize() override;
    bool FormCanResize(int& new_width, int& new_height) override;
    void mode_buttonClick();

    // Settings file.
    void load_settings();
    void save_settings();

    // Folder prompt, set loading and batch browser.
    void process_filename(const std::string& default_file_name, std::string& folder,
                          std::string& file_name);
    void path_buttonClick();
    void plexa_buttonClick();
    // Appends a set's pairs to the browser and the record table, names only.
    void list_set(const set_contents& set);
    // The point is in the list's own coordinates.
    void file_listboxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void save_batch_buttonClick();
    void clear_batch_buttonClick();
    // Browser entries: a text and the index of its record in the shared record table.
    void add_browser_entry(const std::string& text, std::int32_t record_index);
    std::int32_t browser_entry_record(int entry) const;

    // Keys, the large preview's menu and readout (anaglyph_keys.cpp).
    void run_command(const key_binding& binding);
    // The large preview's context menu, at a point of main_image; the caller owns it.
    QMenu* main_image_menu(QPoint at);
    // Opens that menu at `where` on the screen, its zoom entries aimed at `at` in main_image:
    // the right click and the command strip's menu button both open it here.
    void open_main_image_menu(QPoint at, QPoint where);
    void show_shortcuts();
    // Escape: drops the loads, Align, compositions, the batch save and the re-show under way;
    // what was on show stays. An export already writing finishes its file.
    void cancel_work();
    // The readout tells about the anaglyph on show, so it shows only with one.
    void update_readout();
    // Until a picture is on show anywhere in the window, the large preview says what to do first.
    void update_hint();

signals:
    // Export began (true) or ended (false) writing its file; the wait cursor and the readout's
    // line that say so are up in between.
    void busy_changed(bool busy);
    // The window has become idle().
    void became_idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Components, owned by the window; positions inside their parents as designed. Outside
    // code finds them by object name, as a screen reader or a test does, or goes through the
    // window's commands.
    QFrame* main_panel;
    QFrame* left_right_images_panel;
    image_view* left_image;
    image_view* right_image;
    QFrame* main_image_panel;
    zoom_view* main_image;
    QFrame* control_panel;
    QPushButton* left_button;
    QPushButton* right_button;
    QPushButton* swap_button;
    QPushButton* create_button;
    QPushButton* save_button;
    QLabel* left_label;
    QToolButton* red_up_correction_button;
    QToolButton* red_left_correction_button;
    QToolButton* red_right_correction_button;
    QToolButton* red_down_correction_button;
    QLabel* right_label;
    QToolButton* cyan_up_correction_button;
    QToolButton* cyan_left_correction_button;
    QToolButton* cyan_right_correction_button;
    QToolButton* cyan_down_correction_button;
    QPushButton* reset_button;
    QPushButton* mode_button;
    QFrame* file_panel;
    QLineEdit* path_edit;
    QToolButton* path_button;
    QToolButton* plexa_button;
    QListWidget* file_listbox;
    QFrame* progress_panel;
    QProgressBar* save_progress;
    QPushButton* save_batch_button;
    QPushButton* clear_batch_button;
    picture_open_dialog open_picture_dialog;
    picture_save_dialog save_picture_dialog;
    file_open_dialog open_plexa_file;

    bool left_loaded_ = false;
    bool right_loaded_ = false;
    // The pictures are never changed in place, only replaced, so that work under way can go on
    // reading the ones it started with (and a batch record's can be shown without a copy).
    // Full-size left and right pictures, never drawn, and the anaglyph of the last composition
    // here; never null.
    std::shared_ptr<const Bitmap> left_work_image_ = std::make_shared<const Bitmap>();
    std::shared_ptr<const Bitmap> right_work_image_ = std::make_shared<const Bitmap>();
    std::shared_ptr<const Bitmap> result_work_image_ = std::make_shared<const Bitmap>();
    // The last two compositions made here take turns, so that a nudge composes into a buffer
    // of the right size while the other is on show.
    std::shared_ptr<Bitmap> own_result_;
    std::shared_ptr<Bitmap> spare_result_;
    // The aligned pair as last resampled, so that a nudge composes it again without resampling.
    // Only the composing job touches it, and one composes at a time.
    resampled_pair_cache resampled_pairs_;
    layer_corrections corrections_;
    // What Align found the right picture needs beyond the shifts, and how deep the scene is;
    // Reset clears both.
    pair_resampling resampling_;
    depth_budget depth_;
    bool batch_mode_ = false;
    // How anaglyphs are made and written here and in the batch run; kept in the settings file.
    colour_method method_ = colour_method::colour;
    // The right picture's levels matched to the left one's before composing.
    bool match_colours_ = false;
    int jpeg_quality_ = default_jpeg_quality;
    anaglyph_glasses glasses_ = anaglyph_glasses::red_cyan;
    viewing_layout layout_ = viewing_layout::anaglyph;
    int wiggle_ms_ = default_wiggle_frame_ms;
    std::int32_t export_max_side_ = 0;
    // Compositions shown here so far; held keys must not make one per repeat.
    std::uint64_t compositions_made_ = 0;

    std::string program_folder_;
    std::string load_folder_;
    std::int32_t monitor_index_ = -1;
    bool resizing_ = false;
    fixed_sizes current_sizes() const;
    void set_up_keys();
    bool handle_key(QObject* watched, QKeyEvent* key);
    // The one way a layer moves, for the arrow keys and the arrow buttons alike. A nudge
    // composes once control is back in the event loop, so that presses and clicks queued
    // meanwhile (a held key) are taken together. Before another command the pending
    // composition is either made (finish) or, when that command composes anyway, reduced to
    // the rebase it would have made (settle): either way every press counts as one click.
    void nudge(std::int32_t layer_corrections::*correction, std::int32_t change);
    void finish_nudges();
    void settle_nudges();
    void compose_pair();
    void start_composition();
    void composition_made(const std::shared_ptr<Bitmap>& made,
                          const std::shared_ptr<stereo_views>& frames,
                          const layer_corrections& composed_with, std::exception_ptr failure);
    // Runs `command` now, or once the compositions asked for so far are on show.
    void when_composed(std::function<void()> command);
    void load_one_side(bool left_side, const std::string& path);
    void apply_side(bool left_side, std::shared_ptr<const Bitmap> picture);
    void take_result(std::shared_ptr<const Bitmap> result);
    void show_record(std::int32_t index);
    void set_up_jobs();
    void job_started();
    void job_ended();
    void show_job_progress();
    std::string status_; // the readout's last line: what the last Align had to say
    std::string busy_;   // after it, while Export writes: which file
    // Puts up, or with an empty `what` takes down, the wait cursor and the readout's busy line,
    // painted at once: the window paints nothing while a file is written.
    void show_busy(const std::string& what);
    void load_side(bool left_side);
    bool choose_picture();
    image_record& record_at(std::int32_t index);

    // A wiggle is shown as Export writes it: its two frames in turn.
    void show_composition(const Bitmap& result, bool own);
    // The two frames of a wiggle, in turn.
    void show_wiggle(stereo_views frames);
    void show_next_wiggle_frame();
    QTimer wiggle_timer_;
    stereo_views wiggle_frames_;
    bool wiggle_right_shown_ = false;

    record_table* records_ = nullptr;
    pairing_dialog_link pairing_;
    QTimer nudge_composition_;

    // The window's long work, each kind off the UI thread; the pool is waited for before the
    // window goes.
    QThreadPool job_threads_;
    window_job left_loading_{job_threads_, this};
    window_job right_loading_{job_threads_, this};
    window_job pair_loading_{job_threads_, this};
    window_job aligning_{job_threads_, this};
    window_job composing_{job_threads_, this};
    window_job exporting_{job_threads_, this};
    window_job batch_saving_{job_threads_, this};
    window_job record_showing_{job_threads_, this};
    const std::array<window_job*, 8> jobs_{&left_loading_, &right_loading_, &pair_loading_,
                                           &aligning_,     &composing_,     &exporting_,
                                           &batch_saving_, &record_showing_};
    // A composition was asked for while one was under way: one more follows it, from the
    // corrections as they then stand, and the one under way leaves them alone.
    bool compose_again_ = false;
    bool corrections_given_ = false;
    std::vector<std::function<void()>> after_composition_;
    // Each side's latest load request: a load applies a side only while it is the latest.
    std::uint64_t side_requests_[2] = {0, 0};
    // Work that takes longer than a moment shows the busy cursor and a bar moving in the preview.
    // The close question is open, or answered OK: the close then goes through.
    bool close_question_open_ = false;
    bool close_confirmed_ = false;
    QTimer busy_delay_;
    QProgressBar* job_progress_ = nullptr;
    bool busy_shown_ = false;
    // In the command strip's free corner, so that what the preview's menu holds can be found
    // without a right click.
    QToolButton* menu_button_ = nullptr;
};

// Texts of this window's messages.
namespace anaglyph_messages {
inline constexpr const char* abort_caption = "Abort";
inline constexpr const char* abort_question =
    "Do you want to abort processing? Press OK to abort, or Cancel to continue";
inline constexpr const char* resource_error_caption = "Resource error";
// Not the pairing dialog's text: that one reads "because of", and both are as users know them.
inline constexpr const char* resource_error =
    "An exception has been raised, more than likely becauseof lack of memory";
inline constexpr const char* nothing_to_export =
    "There is no anaglyph to export yet. Press Create to compose one first.";
inline constexpr const char* delete_caption = "Delete confirmation";
inline constexpr const char* delete_question = "Are you sure you want to remove all images?";
inline constexpr const char* list_index_out_of_bounds = "List index out of bounds (%d)";
// The empty window's hint; a line naming the help key follows it.
inline constexpr const char* first_step_hint = "Open a left and a right picture with Left and "
                                               "Right or drop them here, or one stereo camera "
                                               "file (MPO, JPS, a spatial photo).";
inline constexpr const char* help_key_hint = " lists the keys.";
// The line after it: where Align and the choices of colours and views are.
inline constexpr const char* menu_hint = "Align, the colour methods, the glasses and the views "
                                         "are in the menu of the arrow button beside Mode, or of "
                                         "a right click here.";
// The readout's line while Export writes, with the file's name.
inline constexpr const char* exporting = "Writing %s\u2026";
} // namespace anaglyph_messages

} // namespace plexa
