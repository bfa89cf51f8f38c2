#pragma once

#include "platform/core/bitmap.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

namespace plexa {

// Shows its own copy of a picture scaled to fit, proportions kept, from the top left corner;
// small pictures are scaled up as well. Paints from a copy at display size, made once per
// change of picture or size, so a repaint never walks a full-size picture.
class image_view : public QWidget {
    Q_OBJECT

public:
    explicit image_view(QWidget* parent = nullptr);

    const Bitmap& picture() const { return picture_; }
    // For changing the picture (assign into it, swap it); the change shows at the next repaint,
    // which invalidate() asks for.
    Bitmap& picture();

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
    QImage display_copy_;
    std::vector<int> source_columns_;
    bool display_copy_stale_ = true;
};

} // namespace plexa
