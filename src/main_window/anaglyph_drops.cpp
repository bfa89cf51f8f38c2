#include "main_window/anaglyph_form.h"

#include "picture/picture_file.h"
#include "platform/window/application.h"
#include "platform/window/dropped_files.h"
#include "platform/window/image_view.h"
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
        finish_key_nudges();
        // A stereo file is the whole pair, as with Left or Right.
        if (pair.left == pair.right && is_stereo_file(pair.left)) {
            load_stereo_pair(pair.left);
            return;
        }
        if (!pair.left.empty() && load_picture(left_image, left_work_image, pair.left)) {
            left_loaded = true;
        }
        if (!pair.right.empty() && load_picture(right_image, right_work_image, pair.right)) {
            right_loaded = true;
        }
    });
}

} // namespace plexa
