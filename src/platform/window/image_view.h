#pragma once

#include "platform/core/bitmap.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

namespace plexa {

// Shows a picture scaled to fit, proportions kept, from the top left corner; small pictures are
// scaled up as well. The picture is its own copy or, to save holding a big picture twice, one
// that its owner keeps alive and unchanged except between a change and invalidate(). Paints
// from a copy at display size, made once per change of picture or size, so a repaint never
// walks a full-size picture.
class image_view : public QWidget {
    Q_OBJECT

public:
    explicit image_view(QWidget* parent = nullptr);

    const Bitmap& picture() const { return shown_ != nullptr ? *shown_ : picture_; }
    // For changing the view's own copy (assign into it, swap it), which it shows from then on;
    // the change shows at the next repaint, which invalidate() asks for.
    Bitmap& own_picture();
    // Shows `source` itself, not a copy; its owner calls invalidate() after each change.
    void show_picture(const Bitmap& source);

    // Asks for a repaint.
    void invalidate();

    // Where a picture of the given size is drawn in a view of the given size; empty when either
    // is empty.
    static QRect fitted_rect(int picture_width, int picture_height, int view_width,
                             int view_height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild_display_copy(const QRect& target);

    Bitmap picture_;
    const Bitmap* shown_ = nullptr;
    QImage display_copy_;
    std::vector<int> source_columns_;
    bool display_copy_stale_ = true;
};

} // namespace plexa
