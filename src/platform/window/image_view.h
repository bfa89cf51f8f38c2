#pragma once

#include "picture/bitmap.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <vector>

namespace plexa {

// Shows a picture scaled to fit, proportions kept, from the top left corner; small pictures are
// scaled up as well. A derived view may show it otherwise by planning its display itself.
//
// It paints from a copy of what is on show at display size, made once per change of picture,
// size or plan, so a repaint never walks a full-size picture. The picture is either the view's
// own copy or, to spare a second full-size copy, the caller's, which must then stay alive as
// long as it is on show and be shown again after every change to it.
class image_view : public QWidget {
    Q_OBJECT

public:
    explicit image_view(QWidget* parent = nullptr);

    // What is on show.
    const Bitmap& picture() const { return *shown_; }
    // Shows the caller's picture itself.
    void show_picture(const Bitmap& picture);
    // Shows a copy of `picture`, which the caller may then change or let go.
    void show_copy(const Bitmap& picture);
    // The view's own picture, now on show, for reading a picture straight into it; the change
    // shows at the next repaint, which invalidate() asks for.
    Bitmap& own_picture();

    // Asks for a repaint.
    void invalidate();

    // Where a picture of the given size is drawn in a view of the given size; empty when either
    // is empty.
    static QRect fitted_rect(int picture_width, int picture_height, int view_width,
                             int view_height);

signals:
    // show_picture or show_copy put a picture (possibly an empty one) on show.
    void picture_changed();

protected:
    // The display copy in device pixels: the picture column each of its columns shows and the
    // picture row each of its rows shows, drawn from the view's top left corner.
    struct display_plan {
        std::vector<int> columns;
        std::vector<int> rows;
    };
    // Fits the picture; `device` is the view's size in device pixels.
    virtual void plan_display(QSize device, display_plan& plan) const;
    // The plan has changed (a zoom, a pan): the display copy is made again at the next repaint.
    void replan();
    QSize device_size() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild_display_copy();

    Bitmap own_;
    const Bitmap* shown_ = &own_;
    QImage display_copy_;
    display_plan plan_;
    bool display_copy_stale_ = true;
};

} // namespace plexa
