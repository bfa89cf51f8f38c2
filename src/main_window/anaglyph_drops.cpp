#include "main_window/anaglyph_form.h"

#include "picture/picture_file.h"
#include "platform/window/application.h"
#include "platform/window/dropped_files.h"
#include "platform/window/image_view.h"
#include "sets/set_file.h"
#include "window_rules/opened_files.h"
#include "window_rules/picture_drop.h"

#include <QDropEvent>

namespace plexa {

namespace {

bool lands_on(const QWidget* target, const QWidget* window, QPointF at) {
    return target->isVisible() && target->rect().contains(target->mapFrom(window, at.toPoint()));
}

} // namespace

// Every drag is let in, so that what cannot be taken is refused with a word, not a cursor.
void Tanaglyph_form::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void Tanaglyph_form::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// Dropped pictures take the way a picture chosen with Left or Right takes, and its error box.
void Tanaglyph_form::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    const std::vector<std::string> paths = dropped_files(*event->mimeData());
    const QPointF at = event->position();
    const drop_place place = lands_on(left_image, this, at)    ? drop_place::left_preview
                             : lands_on(right_image, this, at) ? drop_place::right_preview
                                                               : drop_place::elsewhere;
    run_handler([&] {
        const dropped_pair pair = main_window_drop(paths, place);
        finish_nudges();
        load_pair(pair);
    });
}

// Every set is read before any is listed, so one that cannot be read lists nothing at all. The
// browser is on show only in batch mode, so a set switches to it, as Mode would.
void Tanaglyph_form::open_files(const std::vector<std::string>& paths) {
    run_handler([&] {
        const opened_files opened = files_to_open(paths);
        std::vector<set_contents> sets;
        for (const std::string& path : opened.set_files) {
            sets.push_back(read_named_set_file(path));
        }
        if (!sets.empty() && !batch_mode_) {
            set_mode(true);
        }
        for (const set_contents& set : sets) {
            list_set(set);
        }
        if (!opened.pair.left.empty() || !opened.pair.right.empty()) {
            finish_nudges();
            load_pair(opened.pair);
        }
    });
}

} // namespace plexa
