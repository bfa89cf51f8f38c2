#pragma once

#include "batch/pair_step.h"
#include "batch/pairing_lists.h"
#include "batch/record_table.h"
#include "picture/bitmap.h"
#include "platform/window/form.h"
#include "platform/window/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plexa {

class image_view;
class picture_open_dialog;
struct delivered_pair;

// What the pairing dialog needs of the main window, handed in by whoever creates both.
struct main_window_link {
    // The main window's composer: composes with its options (rebasing its corrections) and
    // shows the result there.
    std::function<void(Bitmap& result, const Bitmap& left, const Bitmap& right)> create_image;
    // Takes a batch pair's composition as the main window's latest: shows `shown`, a copy of the
    // anaglyph made off this thread, and keeps the corrections composing left. Returns the
    // picture the main window showed before, to be made into the next copy.
    std::function<Bitmap(Bitmap&& shown, const layer_corrections& corrections)> take_composition;
    // Takes the corrections a batch pair's composing left when it failed part way.
    std::function<void(const layer_corrections& corrections)> take_corrections;
    // The options the main window makes pairs with now.
    std::function<pair_options()> pair_options_now;
    // Appends an entry to the main window's batch browser.
    std::function<void(const std::string& text, std::int32_t record_index)> add_browser_entry;
    // The picture dialog the two windows share, so that both start where the user last was.
    std::function<picture_open_dialog&()> picture_dialog;
    // The folder the program keeps its files in, ending in path_separator.
    std::function<std::string()> program_folder;
};

// The pairing dialog: sorts many pictures into left and right lists, keeps the table of batch
// items and runs the batch. Created hidden at start; closing it only hides it.
//
// Its methods are split by topic: files_form.cpp (components, creation, choosing and sorting
// pictures) and files_batch_run.cpp (the run, which makes a record of every pair it takes).
class Tfiles_form : public form, private pairing_lists {
    Q_OBJECT

public:
    // The record table is shared with the main window, which lists and empties it.
    Tfiles_form(record_table& table, main_window_link link);
    // A run still under way is cancelled and its threads waited for.
    ~Tfiles_form() override;

    // The pairing state (left_paths, left_selected, ...) is the pairing_lists base: each list
    // box shows bare names, its path list the full path of the same picture at the same index.

    // The batch items.
    const record_table& records() const { return records_; }
    // A batch run is under way; the main window asks before it lets the program end.
    bool processing() const { return processing_; }
    // The run under way, or the last one, was asked to stop.
    bool abort_requested() const { return abort_requested_; }
    // The three lists as they stand: paths and armed items.
    const pairing_lists& lists() const { return *this; }
    // Lays the lists out as given, their boxes too, nothing armed: for what sets pairs up
    // without the mouse (tests, benchmarks).
    void set_lists(std::vector<std::string> lefts, std::vector<std::string> middles,
                   std::vector<std::string> rights);

    void FormCreate() override;

    // Shows the dialog with empty lists and puts the pictures chosen in the multi-select picture
    // dialog (starting in `folder` with `name`, which may be a mask) into the middle list, and
    // stereo files into both side lists, each a pair by itself. False when the user cancels; the
    // caller then hides the dialog.
    bool select_files(const std::string& folder, const std::string& name);

    // Moves the middle list's pictures that pair by their names to the ends of the side lists.
    void pair_by_nameClick();

    // Appends pictures, as chosen or dropped on the middle list: stereo files to both side lists,
    // each a pair by itself, the rest to the middle list.
    void add_middle_pictures(const std::vector<std::string>& paths);

    // The point is in the list's own coordinates; the shift state plays no part.
    void left_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void middle_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void right_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Tells that `path` could not be read, with the failure caught elsewhere. The box opens
    // without waiting for its answer; a run under way takes no pair until it is answered.
    void report_load_failure(const std::string& path, std::exception_ptr failure);

    // Starts a batch run, which goes on while events are handled, and returns.
    void process_buttonClick();
    void reset_buttonClick();
    // What Cancel and the main window's close question do during a run: the pair after the
    // one last taken is still made, nothing after it.
    void request_abort();
    // Opens a question (the main window's close question); during a run the run takes no pair
    // until it is answered, as with its own boxes.
    void ask_during_run(const message_box_request& request, message_box_answer answered);
    // Ends a batch run under way before the program ends, without the event loop: the pairs
    // already released are finished and taken (their failures are not told: nobody is left
    // to read them) and the set file is finished, then the run is over.
    void wait_for_run_end();

signals:
    // A batch run has taken a pair and will list it next.
    void between_pairs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every handler of the dialog's controls runs through this: an error it lets out is shown
    // in the default error box, as run_handler does, but during a run without waiting.
    void handle(const std::function<void()>& handler);

    // Components, owned by the window; positions inside open_panel as designed. Outside code
    // finds them by object name, as a screen reader or a test does, or goes through the
    // dialog's commands.
    QFrame* open_panel;
    QListWidget* left_list;
    image_view* display_image;
    QProgressBar* process_progress;
    QListWidget* middle_list;
    QPushButton* process_button;
    QPushButton* reset_button;
    QCheckBox* ram_check;
    QCheckBox* save_check;
    QListWidget* right_list;
    // The middle list's menu, also reached by keys while the dialog is active.
    QAction* pair_by_name_action;
    QAction* align_each_pair_action; // checked: every pair of a run is aligned on its own

    // The middle list's context menu, built afresh; the caller pops it up.
    QMenu* middle_list_menu();
    QListWidget* list_box(pairing_side side) const;
    // Shows every path list in its list box again, the armed items highlighted.
    void show_lists();
    void list_mouse_down(pairing_side which, Qt::MouseButton button, int x, int y);
    void preview(const std::string& path);
    std::string set_file_path() const;
    struct batch_run;
    // Takes the pairs delivered so far, in order, until a box the run waits for is open.
    void take_delivered_pairs();
    void take_pair(batch_run& run, delivered_pair& delivered);
    void batch_threads_ended();
    void finish_batch_run_when_done();
    void batch_set_finished();
    std::string settings_file_path() const;
    void align_each_pairClick(bool checked);

    // Shared with the main window, which lists and empties it.
    record_table& records_;
    bool processing_ = false;
    // Asks the run under way to stop at its next check.
    bool abort_requested_ = false;
    main_window_link link_;
    // Whether the middle list's last right press began on an item, which makes it a click and
    // not a request for the menu.
    bool right_press_on_item_ = false;
    // The batch run under way, or none.
    std::unique_ptr<batch_run> run_;
};

// Texts of this window's messages.
namespace files_messages {
// Not the main window's text: that one reads "becauseof", and both are as users know them.
inline constexpr const char* resource_error_caption = "Resource error";
inline constexpr const char* resource_error =
    "An exception has been raised, more than likely because of lack of memory";
} // namespace files_messages

} // namespace plexa
