#pragma once

#include "platform/window/image_view.h"
#include "window_rules/preview_zoom.h"

#include <QPoint>
#include <QString>

class QPainter;

namespace plexa {

// The large preview: fitted as designed, or zoomed and panned to look closely at one spot, with
// a small readout in its top right corner. Ctrl+wheel zooms about the pointer, a drag pans a
// picture larger than the view, a double click toggles fitted and 100 %. A new picture (a
// nudge's) keeps the zoom and the place looked at.
class zoom_view : public image_view {
    Q_OBJECT

public:
    explicit zoom_view(QWidget* parent = nullptr);

    // The zoom as shown, taken as far as this picture and view allow.
    preview_zoom zoom() const;
    void set_zoom(const preview_zoom& zoom);
    // About a point of the view; its centre when the point lies outside.
    void zoom_in(QPoint at);
    void zoom_out(QPoint at);
    void zoom_fit();
    void zoom_actual(QPoint at);
    // Device pixels per picture pixel as shown.
    double scale() const;

    // The picture pixel shown at a point of the view; false where no picture is shown.
    bool picture_pixel_at(QPoint at, QPoint& pixel) const;

    // Lines drawn over the picture on a dark plate, so they read on light and dark pictures
    // alike; none when empty.
    void set_readout(const QString& text);
    const QString& readout() const { return readout_; }

    // A few words in the middle of the view, in the window's own text colour and font, for
    // when there is nothing to show yet; none when empty. Painted, so it is no control and
    // never takes the keyboard.
    void set_hint(const QString& text);
    const QString& hint() const { return hint_; }

signals:
    // The zoom or the place changed, or the fitted scale with the view's size.
    void zoom_changed();

protected:
    void plan_display(QSize device, display_plan& plan) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void describe();
    void paint_hint(QPainter& painter) const;
    void paint_readout(QPainter& painter) const;
    preview_size picture_size() const;
    preview_size view_size() const;
    QPointF device_point(QPoint at) const;
    void change_zoom(const preview_zoom& zoom);

    preview_zoom zoom_;
    bool dragging_ = false;
    QPoint drag_from_;
    QString readout_;
    QString hint_;
};

} // namespace plexa
