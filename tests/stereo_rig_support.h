#pragma once

#include "picture/bitmap.h"

#include <optional>

// Stereo pairs of a made-up room photographed by two pinhole cameras whose geometry is known,
// so that where each detail of the left view lies in the right one can be computed exactly.
namespace plexa::testing {

// The two cameras. Lengths in metres, angles in degrees. The left camera sits at the origin
// looking straight ahead; the right one sits `baseline` to its right.
struct camera_rig {
    int width = 2000;
    int height = 1334;
    // The left camera's focal length in pixels.
    double focal = 2000;
    double baseline = 0.1;
    // The right camera also higher (a second shot taken by hand, the camera raised) and nearer
    // the scene.
    double rise = 0;
    double forward = 0;
    // The right camera turned towards the left one about the vertical axis.
    double toe_in_degrees = 0;
    // The right camera turned clockwise about its optical axis.
    double roll_degrees = 0;
    // The right camera's focal length against the left one's.
    double focal_ratio = 1;
    // The right camera's sensor sits this many pixels lower.
    double vertical_offset = 0;
    // Pincushion (positive) or barrel (negative) distortion of both lenses: a point at distance
    // r from the middle, in units of the focal length, moves outwards by k1 * r^3.
    double k1 = 0;
    // Exposure and white balance of the right camera: each channel's shade times its gain.
    double right_gain[3] = {1, 1, 1};
    // Where the smooth near panel stands, left to right, in metres from the left camera's axis.
    double panel_x = -0.45;
    // How far the panel stands from the cameras, in metres.
    double panel_distance = 3.0;
    // The panel's blobs keep this share of their contrast: near zero, a smooth plain surface.
    double panel_contrast = 1;
    // The panel's mean shade, and a glossy highlight on it of this strength (its shade added at
    // the middle of the reflection), which lies at another place of the surface for each camera.
    double panel_shade = 128;
    double panel_gloss = 0;
    // The panel turned about its left edge, its right edge coming nearer (negative: going away).
    double panel_turn_degrees = 0;
    // Above zero, the panel is a board of black and white squares this many metres wide, in a
    // white margin of one square, as a board held up to calibrate cameras is, instead of blobs.
    double panel_squares = 0;
    // The back wall's pattern: rectangles of every size, or one that repeats, each repeat
    // `wall_period` metres wide, over the part of the wall less than `pattern_half_width` metres
    // beside the cameras' axis and below `pattern_top` (negative above the cameras): by default
    // most of the frame, with the rectangles beside and above it, as a tiled wall or a board held
    // up in a room is seen.
    enum class pattern { rectangles, checkerboard, bricks };
    pattern wall = pattern::rectangles;
    double wall_period = 0.15;
    double pattern_half_width = 5.0;
    double pattern_top = -3.3;
    // The floor and the panel covered with the wall's rectangles, in place of the floor's tiles
    // and the panel's blobs: detail at every depth, as a room with a rug and furniture in it
    // holds.
    bool detailed_near = false;
};

// The scene: a checkered floor 1.5 m below the cameras, a back wall of overlapping rectangles
// 12 m ahead, and (3 m ahead unless said otherwise) a panel of large soft blobs standing on the
// floor, the nearest thing in view.

struct rig_pair {
    Bitmap left;
    Bitmap right;
};

rig_pair render_rig_pair(const camera_rig& rig);

// Two webcams 25 cm apart (640 x 480, a focal length of 640 pixels, the right one rolled half a
// degree and its sensor 8 pixels lower) before a board of 8 cm squares a metre away, its left
// edge `panel_x` metres beside their axis, turned `turn_degrees` towards them.
camera_rig webcams_before_a_board(double panel_x, double turn_degrees);

struct rig_point {
    double x = 0;
    double y = 0;
    // True when it shows the near panel.
    bool on_panel = false;
};

// Where the scene point seen at left pixel (x, y) appears in the right picture (which may be
// outside it), or nothing when the left camera sees no surface there.
std::optional<rig_point> right_position(const camera_rig& rig, double x, double y);

} // namespace plexa::testing
