#include "platform/window/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plexa {

image_view::image_view(QWidget* parent) : QWidget(parent) {}

Bitmap& image_view::own_picture() {
    shown_ = nullptr;
    display_copy_stale_ = true;
    return picture_;
}

void image_view::show_picture(const Bitmap& source) {
    shown_ = &source;
    // The view's own copy would only hold memory now.
    picture_ = Bitmap();
    display_copy_stale_ = true;
    update();
}

void image_view::invalidate() {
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

void image_view::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    display_copy_stale_ = true;
}

// Nearest pixel, sampled at the centre of each display pixel: a full-size picture is only read
// where a display pixel falls.
void image_view::rebuild_display_copy(const QRect& target) {
    const qreal ratio = devicePixelRatioF();
    const int width = std::max(1, static_cast<int>(std::lround(target.width() * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(target.height() * ratio)));
    if (display_copy_.size() != QSize(width, height)) {
        display_copy_ = QImage(width, height, QImage::Format_RGB32);
    }
    display_copy_.setDevicePixelRatio(ratio);
    const Bitmap& shown = picture();
    const std::int64_t source_width = shown.width();
    const std::int64_t source_height = shown.height();
    source_columns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        source_columns_[static_cast<std::size_t>(x)] =
            static_cast<int>((2 * x + 1) * source_width / (2 * std::int64_t{width})) * 3;
    }
    for (int y = 0; y < height; ++y) {
        const auto source_row =
            static_cast<std::int32_t>((2 * y + 1) * source_height / (2 * std::int64_t{height}));
        const std::uint8_t* source = shown.scan_line(source_row);
        auto* line = reinterpret_cast<std::uint32_t*>(display_copy_.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + source_columns_[static_cast<std::size_t>(x)];
            line[x] = 0xff000000u | std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 |
                      pixel[0];
        }
    }
    display_copy_stale_ = false;
}

void image_view::paintEvent(QPaintEvent*) {
    const QRect target = fitted_rect(picture().width(), picture().height(), width(), height());
    if (target.isEmpty()) {
        return;
    }
    if (display_copy_stale_) {
        rebuild_display_copy(target);
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), display_copy_);
}

} // namespace plexa
