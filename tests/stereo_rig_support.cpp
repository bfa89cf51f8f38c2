#include "stereo_rig_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace plexa::testing {

namespace {

constexpr double floor_depth = 1.5; // below the cameras
constexpr double wall_distance = 12.0;
constexpr double panel_width = 0.8;
constexpr double panel_top = -0.3; // above the cameras
constexpr double tile_size = 0.4;
// Each pixel is the mean of this many samples across and down, so that edges are as soft as a
// lens makes them and sub-pixel positions mean something.
constexpr int samples = 2;

struct vec3 {
    double x, y, z;
};

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The wall's pattern: overlapping rectangles of many sizes and shades, 1 cm a texel.
class wall_texture {
public:
    wall_texture() {
        shades_.assign(static_cast<std::size_t>(columns) * rows, 128);
        std::mt19937 random(7);
        const auto between = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        for (int count = columns * rows / 400; count > 0; --count) {
            const int w = between(4, 60);
            const int h = between(4, 60);
            const int x = between(-w, columns);
            const int y = between(-h, rows);
            const auto shade = static_cast<float>(between(30, 225));
            for (int row = std::max(0, y); row < std::min(rows, y + h); ++row) {
                for (int column = std::max(0, x); column < std::min(columns, x + w); ++column) {
                    shades_[static_cast<std::size_t>(row) * columns + column] = shade;
                }
            }
        }
    }

    // Bilinear between texels; (x, y) in metres on the wall, the camera axis at (0, 0).
    double at(double x, double y) const {
        const double column = std::clamp((x - left) / texel, 0.0, columns - 1.001);
        const double row = std::clamp((y - top) / texel, 0.0, rows - 1.001);
        const int c = static_cast<int>(column);
        const int r = static_cast<int>(row);
        const double fc = column - c;
        const double fr = row - r;
        const auto texel_at = [&](int rr, int cc) {
            return shades_[static_cast<std::size_t>(rr) * columns + cc];
        };
        return (texel_at(r, c) * (1 - fc) + texel_at(r, c + 1) * fc) * (1 - fr) +
               (texel_at(r + 1, c) * (1 - fc) + texel_at(r + 1, c + 1) * fc) * fr;
    }

private:
    static constexpr double texel = 0.01;
    static constexpr double left = -10;
    static constexpr double top = -8;
    static constexpr int columns = 2000;
    static constexpr int rows = 1000;
    std::vector<float> shades_;
};

// The panel's pattern: a few large soft blobs, little a detector can hold on to.
class panel_texture {
public:
    panel_texture() {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(0, 1);
        for (blob& each : blobs_) {
            each = {unit(random) * panel_width, panel_top + unit(random) * (floor_depth - panel_top),
                    0.08 + 0.12 * unit(random), (unit(random) - 0.5) * 120};
        }
    }

    double at(double x, double y, double mean, double contrast) const {
        double shade = mean;
        for (const blob& each : blobs_) {
            const double dx = x - each.x;
            const double dy = y - each.y;
            shade += contrast * each.depth *
                     std::exp(-(dx * dx + dy * dy) / (2 * each.size * each.size));
        }
        return shade;
    }

private:
    struct blob {
        double x, y, size, depth;
    };
    std::array<blob, 16> blobs_{};
};

// One camera: where it stands, how it is turned, its focal length and sensor offset.
struct camera {
    vec3 centre{0, 0, 0};
    // World to camera: rows of the turn.
    std::array<vec3, 3> turn{vec3{1, 0, 0}, vec3{0, 1, 0}, vec3{0, 0, 1}};
    double focal = 1;
    double centre_x = 0;
    double centre_y = 0;
    double k1 = 0;
};

camera left_camera(const camera_rig& rig) {
    camera left;
    left.focal = rig.focal;
    left.centre_x = (rig.width - 1) / 2.0;
    left.centre_y = (rig.height - 1) / 2.0;
    left.k1 = rig.k1;
    return left;
}

camera right_camera(const camera_rig& rig) {
    camera right = left_camera(rig);
    right.centre = {rig.baseline, -rig.rise, rig.forward};
    right.focal = rig.focal * rig.focal_ratio;
    right.centre_y += rig.vertical_offset;
    const double yaw = radians(rig.toe_in_degrees);
    const double roll = radians(rig.roll_degrees);
    // The optical axis turned towards -x, then the camera rolled about it.
    const vec3 yawed_x{std::cos(yaw), 0, std::sin(yaw)};
    const vec3 yawed_y{0, 1, 0};
    const vec3 yawed_z{-std::sin(yaw), 0, std::cos(yaw)};
    const auto mix = [](const vec3& a, double wa, const vec3& b, double wb) {
        return vec3{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
    };
    right.turn = {mix(yawed_x, std::cos(roll), yawed_y, -std::sin(roll)),
                  mix(yawed_x, std::sin(roll), yawed_y, std::cos(roll)), yawed_z};
    return right;
}

double dot(const vec3& a, const vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct pixel_position {
    double x, y;
};

std::optional<pixel_position> project(const camera& cam, const vec3& point) {
    const vec3 relative{point.x - cam.centre.x, point.y - cam.centre.y, point.z - cam.centre.z};
    const double z = dot(cam.turn[2], relative);
    if (z <= 0) {
        return std::nullopt;
    }
    const double x = dot(cam.turn[0], relative) / z;
    const double y = dot(cam.turn[1], relative) / z;
    const double distortion = 1 + cam.k1 * (x * x + y * y);
    return pixel_position{cam.centre_x + cam.focal * x * distortion,
                          cam.centre_y + cam.focal * y * distortion};
}

// The direction, in the world, of the ray through a pixel position.
vec3 ray(const camera& cam, double x, double y) {
    const double distorted_x = (x - cam.centre_x) / cam.focal;
    const double distorted_y = (y - cam.centre_y) / cam.focal;
    double ux = distorted_x;
    double uy = distorted_y;
    for (int round = 0; cam.k1 != 0 && round < 8; ++round) {
        const double distortion = 1 + cam.k1 * (ux * ux + uy * uy);
        ux = distorted_x / distortion;
        uy = distorted_y / distortion;
    }
    const std::array<vec3, 3>& t = cam.turn;
    return {t[0].x * ux + t[1].x * uy + t[2].x, t[0].y * ux + t[1].y * uy + t[2].y,
            t[0].z * ux + t[1].z * uy + t[2].z};
}

enum class surface { wall, floor, panel };

struct hit {
    vec3 point;
    surface what;
};

hit trace(const vec3& from, const vec3& direction, const camera_rig& rig) {
    const double panel_x = rig.panel_x;
    const double panel_distance = rig.panel_distance;
    const auto along = [&](double t) {
        return vec3{from.x + direction.x * t, from.y + direction.y * t, from.z + direction.z * t};
    };
    // The panel's plane: across it from its left edge by (cos, -sin) in x and z.
    const double turn = radians(rig.panel_turn_degrees);
    const vec3 across{std::cos(turn), 0, -std::sin(turn)};
    const vec3 normal{std::sin(turn), 0, std::cos(turn)};
    const vec3 edge{panel_x, 0, panel_distance};
    const double towards = dot(normal, direction);
    const double to_panel =
        towards == 0
            ? -1
            : dot(normal, vec3{edge.x - from.x, edge.y - from.y, edge.z - from.z}) / towards;
    const vec3 on_panel = along(to_panel);
    const double along_panel =
        dot(across, vec3{on_panel.x - edge.x, on_panel.y - edge.y, on_panel.z - edge.z});
    if (to_panel > 0 && along_panel >= 0 && along_panel <= panel_width &&
        on_panel.y >= panel_top && on_panel.y <= floor_depth) {
        return {on_panel, surface::panel};
    }
    if (direction.y > 0) {
        const double to_floor = (floor_depth - from.y) / direction.y;
        const vec3 on_floor = along(to_floor);
        if (on_floor.z < wall_distance) {
            return {on_floor, surface::floor};
        }
    }
    return {along((wall_distance - from.z) / direction.z), surface::wall};
}

// A glossy panel mirrors a lamp above the floor, level with the cameras and in line with the
// panel's middle: each camera sees the reflection halfway between itself and the lamp's mirror
// image behind the panel.
double gloss_of(const camera_rig& rig, const vec3& viewer, const vec3& point) {
    if (rig.panel_gloss == 0) {
        return 0;
    }
    constexpr double lamp_height = 1.0;
    constexpr double reflection_size = 0.12;
    const double middle = rig.panel_x + panel_width / 2;
    const double lamp_x = 2 * middle - rig.baseline / 2;
    const double dx = point.x - (viewer.x + lamp_x) / 2;
    const double dy = point.y - lamp_height / 2;
    return rig.panel_gloss *
           std::exp(-(dx * dx + dy * dy) / (2 * reflection_size * reflection_size));
}

// Bricks `length` long and a third as high, every course moved on by half a brick, in pale
// mortar joints a tenth of a brick's height thick: alike in every course and along it.
double brick_shade(double x, double y, double length) {
    const double height = length / 3;
    const double joint = height / 10;
    const double course = std::floor(y / height);
    const double along = x / length + (std::fmod(std::abs(course), 2.0) == 1 ? 0.5 : 0);
    const double in_course = y - course * height;
    const double in_brick = (along - std::floor(along)) * length;
    return in_course < joint || in_brick < joint ? 200 : 95;
}

// Squares of side `square` from one square in from the panel's edges, white in the margin.
double board_shade(double across, double y, double square) {
    const double column = std::floor(across / square) - 1;
    const double row = std::floor((y - panel_top) / square) - 1;
    const double columns = std::floor(panel_width / square) - 2;
    const double rows = std::floor((floor_depth - panel_top) / square) - 2;
    if (column < 0 || row < 0 || column >= columns || row >= rows) {
        return 220;
    }
    return std::fmod(column + row, 2.0) == 0 ? 25 : 220;
}

double shade_of(const hit& found, const vec3& viewer, const wall_texture& wall,
                const panel_texture& panel, const camera_rig& rig) {
    switch (found.what) {
    case surface::panel: {
        // Where on the panel, across from its left edge.
        const double across =
            std::hypot(found.point.x - rig.panel_x, found.point.z - rig.panel_distance);
        if (rig.panel_squares > 0) {
            return board_shade(across, found.point.y, rig.panel_squares);
        }
        if (rig.detailed_near) {
            // Rectangles a quarter of the wall's size, as fine up close as the wall's are far.
            return wall.at(across * 4 - 4, found.point.y * 4 - 6);
        }
        return panel.at(across, found.point.y, rig.panel_shade, rig.panel_contrast) +
               gloss_of(rig, viewer, found.point);
    }
    case surface::floor: {
        if (rig.detailed_near) {
            // Another part of the same rectangles, lying down.
            return wall.at(found.point.x * 1.4, (found.point.z - wall_distance) * 0.9);
        }
        const long tile_x = std::lround(std::floor(found.point.x / tile_size));
        const long tile_z = std::lround(std::floor(found.point.z / tile_size));
        return (tile_x + tile_z) % 2 == 0 ? 70 : 185;
    }
    case surface::wall:
        break;
    }
    const bool in_pattern =
        std::abs(found.point.x) < rig.pattern_half_width && found.point.y > rig.pattern_top;
    switch (in_pattern ? rig.wall : camera_rig::pattern::rectangles) {
    case camera_rig::pattern::checkerboard: {
        const long column = std::lround(std::floor(found.point.x / rig.wall_period));
        const long row = std::lround(std::floor(found.point.y / rig.wall_period));
        return (column + row) % 2 == 0 ? 40 : 215;
    }
    case camera_rig::pattern::bricks:
        return brick_shade(found.point.x, found.point.y, rig.wall_period);
    case camera_rig::pattern::rectangles:
        break;
    }
    return wall.at(found.point.x, found.point.y);
}

void render(const camera& cam, const camera_rig& rig, const wall_texture& wall,
            const panel_texture& panel, const double (&gain)[3], Bitmap& picture) {
    picture = Bitmap(rig.width, rig.height);
    for (int row = 0; row < rig.height; ++row) {
        std::uint8_t* pixel = picture.scan_line(row);
        for (int column = 0; column < rig.width; ++column, pixel += 3) {
            double sum = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = column + (sx + 0.5) / samples - 0.5;
                    const double y = row + (sy + 0.5) / samples - 0.5;
                    sum += shade_of(trace(cam.centre, ray(cam, x, y), rig), cam.centre, wall,
                                    panel, rig);
                }
            }
            const double shade = sum / (samples * samples);
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(shade * gain[channel]), 0L, 255L));
            }
        }
    }
}

} // namespace

rig_pair render_rig_pair(const camera_rig& rig) {
    static const wall_texture wall;
    static const panel_texture panel;
    rig_pair pair;
    const double even[3] = {1, 1, 1};
    render(left_camera(rig), rig, wall, panel, even, pair.left);
    render(right_camera(rig), rig, wall, panel, rig.right_gain, pair.right);
    return pair;
}

camera_rig webcams_before_a_board(double panel_x, double turn_degrees) {
    camera_rig rig;
    rig.width = 640;
    rig.height = 480;
    rig.focal = 640;
    rig.baseline = 0.25;
    rig.panel_distance = 1.0;
    rig.panel_x = panel_x;
    rig.panel_turn_degrees = turn_degrees;
    rig.panel_squares = 0.08;
    rig.roll_degrees = 0.5;
    rig.vertical_offset = 8;
    return rig;
}

std::optional<rig_point> right_position(const camera_rig& rig, double x, double y) {
    const camera left = left_camera(rig);
    const hit found = trace(left.centre, ray(left, x, y), rig);
    const std::optional<pixel_position> at = project(right_camera(rig), found.point);
    if (!at) {
        return std::nullopt;
    }
    return rig_point{at->x, at->y, found.what == surface::panel};
}

} // namespace plexa::testing
