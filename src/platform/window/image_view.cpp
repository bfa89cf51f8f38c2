#include "platform/window/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plexa {

image_view::image_view(QWidget* parent) : QWidget(parent) {}

void image_view::show_picture(const Bitmap& picture) {
    shown_ = &picture;
    replan();
    emit picture_changed();
}

void image_view::show_copy(const Bitmap& picture) {
    own_.assign(picture);
    shown_ = &own_;
    replan();
    emit picture_changed();
}

Bitmap& image_view::own_picture() {
    shown_ = &own_;
    display_copy_stale_ = true;
    return own_;
}

void image_view::invalidate() {
    update();
}

void image_view::replan() {
    display_copy_stale_ = true;
    update();
}

QRect image_view::fitted_rect(int picture_width, int picture_height, int view_width,
                              int view_height) {
    if (picture_width <= 0 || picture_height <= 0 || view_width <= 0 || view_height <= 0) {
        return {};
    }
    // Compare picture_width / picture_height with view_width / view_height without rounding.
    const std::int64_t wide = std::int64_t{picture_width} * view_height;
    const std::int64_t tall = std::int64_t{picture_height} * view_width;
    if (wide >= tall) {
        const auto height = static_cast<int>(tall / picture_width);
        return {0, 0, view_width, std::max(1, height)};
    }
    const auto width = static_cast<int>(wide / picture_height);
    return {0, 0, std::max(1, width), view_height};
}

QSize image_view::device_size() const {
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * ratio)),
            static_cast<int>(std::lround(height() * ratio))};
}

// Nearest pixel, sampled at the centre of each display pixel.
void image_view::plan_display(QSize, display_plan& plan) const {
    const QRect target = fitted_rect(picture().width(), picture().height(), width(), height());
    plan.columns.clear();
    plan.rows.clear();
    if (target.isEmpty()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const int columns = std::max(1, static_cast<int>(std::lround(target.width() * ratio)));
    const int rows = std::max(1, static_cast<int>(std::lround(target.height() * ratio)));
    const std::int64_t source_width = picture().width();
    const std::int64_t source_height = picture().height();
    for (int x = 0; x < columns; ++x) {
        plan.columns.push_back(
            static_cast<int>((2 * x + 1) * source_width / (2 * std::int64_t{columns})));
    }
    for (int y = 0; y < rows; ++y) {
        plan.rows.push_back(
            static_cast<int>((2 * y + 1) * source_height / (2 * std::int64_t{rows})));
    }
}

void image_view::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    display_copy_stale_ = true;
}

// A full-size picture is only read where a display pixel falls.
void image_view::rebuild_display_copy() {
    plan_display(device_size(), plan_);
    display_copy_stale_ = false;
    const int width = static_cast<int>(plan_.columns.size());
    const int height = static_cast<int>(plan_.rows.size());
    if (width == 0 || height == 0) {
        display_copy_ = QImage();
        return;
    }
    if (display_copy_.size() != QSize(width, height)) {
        display_copy_ = QImage(width, height, QImage::Format_RGB32);
    }
    display_copy_.setDevicePixelRatio(devicePixelRatioF());
    for (int& column : plan_.columns) {
        column *= 3;
    }
    const Bitmap& source_picture = picture();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* source =
            source_picture.scan_line(plan_.rows[static_cast<std::size_t>(y)]);
        auto* line = reinterpret_cast<std::uint32_t*>(display_copy_.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + plan_.columns[static_cast<std::size_t>(x)];
            line[x] = 0xff000000u | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 |
                      pixel[0];
        }
    }
}

void image_view::paintEvent(QPaintEvent*) {
    if (display_copy_stale_) {
        rebuild_display_copy();
    }
    if (display_copy_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), display_copy_);
}

} // namespace plexa
