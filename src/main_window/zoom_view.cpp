#include "main_window/zoom_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace plexa {

zoom_view::zoom_view(QWidget* parent) : image_view(parent) {}

preview_size zoom_view::picture_size() const {
    return {picture().width(), picture().height()};
}

preview_size zoom_view::view_size() const {
    const QSize device = device_size();
    return {device.width(), device.height()};
}

QPointF zoom_view::device_point(QPoint at) const {
    if (!rect().contains(at)) {
        at = rect().center();
    }
    return QPointF(at) * devicePixelRatioF();
}

// A picture that changed size since the zoom was set (a nudge crops a column) is looked at in
// the same place as far as it still reaches.
preview_zoom zoom_view::zoom() const {
    return clamped(zoom_, picture_size(), view_size());
}

void zoom_view::change_zoom(const preview_zoom& zoom) {
    zoom_ = zoom;
    replan();
    emit zoom_changed();
}

void zoom_view::set_zoom(const preview_zoom& zoom) {
    change_zoom(clamped(zoom, picture_size(), view_size()));
}

void zoom_view::zoom_in(QPoint at) {
    const QPointF device = device_point(at);
    change_zoom(zoomed_in(zoom(), picture_size(), view_size(), device.x(), device.y()));
}

void zoom_view::zoom_out(QPoint at) {
    const QPointF device = device_point(at);
    change_zoom(zoomed_out(zoom(), picture_size(), view_size(), device.x(), device.y()));
}

void zoom_view::zoom_fit() {
    change_zoom(preview_zoom{});
}

void zoom_view::zoom_actual(QPoint at) {
    const QPointF device = device_point(at);
    change_zoom(zoomed_to(zoom(), 1.0, picture_size(), view_size(), device.x(), device.y()));
}

double zoom_view::scale() const {
    return shown_scale(zoom(), picture_size(), view_size());
}

bool zoom_view::picture_pixel_at(QPoint at, QPoint& pixel) const {
    const preview_frame frame = frame_of(zoom(), picture_size(), view_size());
    const QPointF device = QPointF(at) * devicePixelRatioF();
    const auto x = static_cast<std::int32_t>(std::floor(device.x()));
    const auto y = static_cast<std::int32_t>(std::floor(device.y()));
    if (x < 0 || y < 0 || x >= frame.x.shown || y >= frame.y.shown) {
        return false;
    }
    pixel = QPoint(plexa::picture_pixel(frame.x, x), plexa::picture_pixel(frame.y, y));
    return true;
}

void zoom_view::set_readout(const QString& text) {
    if (text != readout_) {
        readout_ = text;
        describe();
        update();
    }
}

void zoom_view::set_hint(const QString& text) {
    if (text != hint_) {
        hint_ = text;
        describe();
        update();
    }
}

// What the plate or the hint shows, for those who do not see it.
void zoom_view::describe() {
    setAccessibleDescription(readout_.isEmpty() ? hint_ : readout_);
}

void zoom_view::plan_display(QSize, display_plan& plan) const {
    const preview_frame frame = frame_of(zoom(), picture_size(), view_size());
    plan.columns.resize(static_cast<std::size_t>(frame.x.shown));
    plan.rows.resize(static_cast<std::size_t>(frame.y.shown));
    for (std::int32_t x = 0; x < frame.x.shown; ++x) {
        plan.columns[static_cast<std::size_t>(x)] = plexa::picture_pixel(frame.x, x);
    }
    for (std::int32_t y = 0; y < frame.y.shown; ++y) {
        plan.rows[static_cast<std::size_t>(y)] = plexa::picture_pixel(frame.y, y);
    }
}

void zoom_view::paintEvent(QPaintEvent* event) {
    image_view::paintEvent(event);
    if (hint_.isEmpty() && readout_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    if (!hint_.isEmpty()) {
        paint_hint(painter);
    }
    if (!readout_.isEmpty()) {
        paint_readout(painter);
    }
}

// The widget's own font and palette follow the platform's, its scale factor and the user's
// choices, so the hint reads like the captions around it.
void zoom_view::paint_hint(QPainter& painter) const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const int margin = QFontMetrics(font).averageCharWidth() * 3;
    painter.drawText(rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, hint_);
}

void zoom_view::paint_readout(QPainter& painter) const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    constexpr int margin = 6;
    constexpr int padding = 4;
    // A long line (a warning) wraps within the view, so that none of it is cut off.
    const int widest = std::max(1, width() - 2 * (margin + padding));
    const QRect text = metrics.boundingRect(QRect(0, 0, widest, height()),
                                            Qt::AlignLeft | Qt::TextWordWrap, readout_);
    const QRect plate(width() - margin - text.width() - 2 * padding, margin,
                      text.width() + 2 * padding, text.height() + 2 * padding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(plate, 3, 3);
    painter.setPen(QColor(255, 255, 255, 230));
    painter.drawText(plate.adjusted(padding, padding, -padding, -padding),
                     Qt::AlignLeft | Qt::TextWordWrap, readout_);
}

void zoom_view::resizeEvent(QResizeEvent* event) {
    image_view::resizeEvent(event);
    emit zoom_changed();
}

void zoom_view::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !zoom().fit) {
        dragging_ = true;
        drag_from_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    image_view::mousePressEvent(event);
}

void zoom_view::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        image_view::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPointF moved = QPointF(at - drag_from_) * devicePixelRatioF();
    drag_from_ = at;
    change_zoom(panned(zoom(), picture_size(), view_size(), moved.x(), moved.y()));
}

void zoom_view::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        return;
    }
    image_view::mouseReleaseEvent(event);
}

void zoom_view::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        image_view::mouseDoubleClickEvent(event);
        return;
    }
    dragging_ = false;
    unsetCursor();
    const QPointF device = device_point(event->position().toPoint());
    change_zoom(toggled(zoom(), picture_size(), view_size(), device.x(), device.y()));
}

void zoom_view::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
        image_view::wheelEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (event->angleDelta().y() > 0) {
        zoom_in(at);
    } else {
        zoom_out(at);
    }
    event->accept();
}

} // namespace plexa
