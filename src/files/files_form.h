#pragma once

#include "files/image_record.h"
#include "platform/core/bitmap.h"
#include "platform/window/form.h"

#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plexa {

class image_view;

// The pairing dialog: sorts many pictures into left and right lists, keeps the table of batch
// items and runs the batch. Created hidden at start; closing it only hides it.
//
// Its methods are split by topic: files_form.cpp (components, creation, choosing and sorting
// pictures), files_record_table.cpp and files_batch_run.cpp.
class Tfiles_form : public form {
    Q_OBJECT

public:
    Tfiles_form();

    // Components, owned by the window; positions inside open_panel as designed.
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

    // Pairing state: each list box shows bare names, its path list the full path of the same
    // picture at the same index. An armed index is -1 or an item of its list; a press on the
    // armed item moves it.
    std::int32_t left_selected = -1;
    std::int32_t right_selected = -1;
    std::int32_t middle_selected = -1;
    std::vector<std::string> left_paths;
    std::vector<std::string> right_paths;
    std::vector<std::string> middle_paths;

    // The batch items, addressed by index only: entries 0 .. record_count - 1 are in use. Browser
    // entries keep an index until the table is emptied.
    std::vector<image_record> image_records;
    std::int32_t record_count = 0;

    // A batch run is under way; the main window asks before it lets the program end.
    bool processing = false;
    // Asks the run under way to stop at its next check.
    bool abort_requested = false;

    void FormCreate() override;

    // Shows the dialog with empty lists and puts the pictures chosen in the multi-select picture
    // dialog (starting in `folder` with `name`, which may be a mask) into the middle list. False
    // when the user cancels; the caller then hides the dialog.
    bool select_files(const std::string& folder, const std::string& name);

    // The point is in the list's own coordinates; the shift state plays no part.
    void left_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void middle_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void right_listMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // Appends a record for the pair. With `load`, both pictures are read, composed with the main
    // window's corrections (which shows the result there) and, as the two check boxes say when
    // they are read, freed or saved. True only when `load` was set and the pair was composed.
    // A picture that fails to load has been reported; its record stays, counted, with its names.
    // An error it lets out (an anaglyph that cannot be saved) leaves record_count as it was.
    bool create_image_record(const std::string& left_path, const std::string& right_path,
                             bool load);

    // Reads a picture into a slot, creating the slot's picture when it has none. A failure of
    // any kind shows the one "Resource error" message and returns false; a picture created for
    // the load then stays, empty, and one that existed keeps what it held.
    bool load_image(std::unique_ptr<Bitmap>& slot, const std::string& path);
    bool load_image(Bitmap& slot, const std::string& path);

    // Empties the table; the records' pictures go with them.
    void clear_image_records();

    void process_buttonClick();
    void reset_buttonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One of the three lists with its path list and armed index.
    struct pairing_list {
        QListWidget* list;
        std::vector<std::string>* paths;
        std::int32_t* armed;
    };
    enum class side { left, middle, right };

    pairing_list pairing(side which);
    void list_mouse_down(side which, Qt::MouseButton button, int x, int y);
    void preview(const std::string& path);
    std::string set_file_path() const;

    // Raised whenever the table is emptied, so a run can tell that the record it just made is
    // gone.
    std::uint64_t table_generation_ = 0;
};

extern Tfiles_form* files_form;

// Texts of this window's messages.
namespace files_messages {
inline constexpr const char* resource_error_caption = "Resource error";
inline constexpr const char* resource_error =
    "An exception has been raised, more than likely because of lack of memory";
} // namespace files_messages

} // namespace plexa
