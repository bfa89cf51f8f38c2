#include "platform/window/monitors.h"

#include <QGuiApplication>
#include <QScreen>

namespace plexa {

namespace {

class qt_screen : public screen_service {
public:
    std::vector<monitor_info> monitors() const override {
        std::vector<monitor_info> result;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* each : QGuiApplication::screens()) {
            const QRect area = each->geometry();
            const QRect work = each->availableGeometry();
            result.push_back({{area.x(), area.y(), area.width(), area.height()},
                              each == primary,
                              {work.x(), work.y(), work.width(), work.height()}});
        }
        return result;
    }

    std::int32_t primary_screen_width() const override { return primary_size().width(); }
    std::int32_t primary_screen_height() const override { return primary_size().height(); }

private:
    static QSize primary_size() {
        const QScreen* primary = QGuiApplication::primaryScreen();
        return primary != nullptr ? primary->size() : QSize();
    }
};

screen_service* replacement_screen = nullptr;

} // namespace

screen_service& screen() {
    static qt_screen qt_service;
    return replacement_screen != nullptr ? *replacement_screen : qt_service;
}

void replace_screen(screen_service* replacement) {
    replacement_screen = replacement;
}

} // namespace plexa
