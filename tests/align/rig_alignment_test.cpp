#include "align/pair_alignment.h"
#include "align/pair_resampling.h"
#include "stereo_rig_support.h"
#include "stereo_scene_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace plexa {
namespace {

using testing::camera_rig;
using testing::render_rig_pair;
using testing::right_position;
using testing::rig_pair;

std::string describe(const alignment_result& result) {
    std::ostringstream text;
    text << "cyan " << result.corrections.cyan_x_correction << "," << result.corrections.cyan_y_correction << ' '
         << resampling_summary(result.resampling) << ' ' << depth_summary(result.depth)
         << " details " << result.supporting_details << " \"" << result.message << '"';
    return text.str();
}

// How the aligned pair looks where the cameras saw each part of the scene: the worst distance
// between rows of the same detail in the two layers, over the area both views share, and the
// parallax (negative in front of the window) of the near panel at its most forward, of what the
// picture's edges cut at its most forward, and of the whole scene at its nearest and farthest.
struct aligned_geometry {
    double worst_row_error = 0;
    double panel_front = std::numeric_limits<double>::infinity();
    double cut_front = std::numeric_limits<double>::infinity();
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -std::numeric_limits<double>::infinity();
    int points = 0;
};

aligned_geometry measure(const camera_rig& rig, const alignment_result& result) {
    aligned_geometry found;
    const layer_corrections& shifts = result.corrections;
    // The rim the frame cuts, and a grid fine enough there to catch a thin sliver.
    constexpr int rim = 12;
    for (int y = 0; y < rig.height; y += 4) {
        const bool rim_row = y < rim || y >= rig.height - rim;
        for (int x = 0; x < rig.width; x += rim_row ? 4 : (x < rim || x >= rig.width - rim ? 4 : 8)) {
            if (!rim_row && y % 8 != 0 && x >= rim && x < rig.width - rim) {
                continue;
            }
            const std::optional<testing::rig_point> seen = right_position(rig, x, y);
            if (!seen || seen->x < 0 || seen->y < 0 || seen->x > rig.width - 1 ||
                seen->y > rig.height - 1) {
                continue;
            }
            const picture_position at =
                resampled_position(result.resampling, seen->x, seen->y, rig.width, rig.height);
            if (at.x < 0 || at.y < 0 || at.x > rig.width - 1 || at.y > rig.height - 1) {
                continue;
            }
            // Lenses that are straightened move the left view's points too.
            const picture_position left =
                resampled_left_position(result.resampling, x, y, rig.width, rig.height);
            ++found.points;
            const double row_error =
                (at.y + shifts.cyan_y_correction) - (left.y + shifts.red_y_correction);
            found.worst_row_error = std::max(found.worst_row_error, std::abs(row_error));
            const double parallax =
                (at.x + shifts.cyan_x_correction) - (left.x + shifts.red_x_correction);
            found.nearest = std::min(found.nearest, parallax);
            found.farthest = std::max(found.farthest, parallax);
            if (seen->on_panel) {
                found.panel_front = std::min(found.panel_front, parallax);
            }
            if (x < rim || y < rim || x >= rig.width - rim || y >= rig.height - rim) {
                found.cut_front = std::min(found.cut_front, parallax);
            }
        }
    }
    return found;
}

struct rig_case {
    const char* name;
    camera_rig rig;
    double row_tolerance;
    bool resampled;
    // A wall of one pattern repeated from edge to edge matches a repeat away as well as in
    // place, and its depth is not told.
    bool depth_told = true;
    // Where the window goes is checked too; not yet for a pattern finer than the detector's
    // reduced copies, whose every part matches many repeats along the row.
    bool window_told = true;
};

camera_rig rig_with(auto change) {
    camera_rig rig;
    change(rig);
    return rig;
}

void check_alignment(const rig_case& each) {
    SCOPED_TRACE(each.name);
    const rig_pair pair = render_rig_pair(each.rig);
    const alignment_result result = align_pair(pair.left, pair.right);
    SCOPED_TRACE(describe(result));
    ASSERT_TRUE(result.matched);
    EXPECT_EQ(result.turned_or_scaled, each.resampled);
    EXPECT_EQ(needs_resampling(result.resampling, each.rig.width, each.rig.height),
              each.resampled);
    // Only a camera that also rose, dropped or came nearer needs the left picture turned: a
    // rig's pairs keep it as it is, whatever their turn, lenses or patterns.
    EXPECT_EQ(turns_left_picture(result.resampling), each.rig.rise != 0 || each.rig.forward != 0);
    const aligned_geometry geometry = measure(each.rig, result);
    // Most of the picture, on the grid measure() samples (one point in 64 inside the rim).
    ASSERT_GT(geometry.points, std::min(5000, each.rig.width * each.rig.height / 128));
    EXPECT_LE(geometry.worst_row_error, each.row_tolerance);
    if (!each.window_told) {
        return;
    }
    EXPECT_GE(geometry.panel_front, -2.0);
    EXPECT_LE(geometry.panel_front, 5.0);
    // What the frame cuts must not stand out in front of the window.
    EXPECT_GE(geometry.cut_front, -1.0);
    if (each.depth_told) {
        const double true_span = geometry.farthest - geometry.nearest;
        EXPECT_NEAR(result.depth.farthest - result.depth.nearest, true_span, 0.05 * true_span);
        EXPECT_NEAR(result.depth.nearest, geometry.nearest, 0.05 * true_span);
    }
}

TEST(RigAlignment, RowsLineUpAndTheNearestObjectSitsAtTheWindow) {
    const rig_case cases[] = {
        {"parallel cameras", {}, 1.0, false},
        {"rolled", rig_with([](camera_rig& r) { r.roll_degrees = 3; }), 1.0, true},
        {"rolled the other way and zoomed",
         rig_with([](camera_rig& r) {
             r.roll_degrees = -2;
             r.focal_ratio = 1.03;
         }),
         1.0, true},
        {"toed in", rig_with([](camera_rig& r) { r.toe_in_degrees = 2; }), 1.0, true},
        {"everything at once",
         rig_with([](camera_rig& r) {
             r.toe_in_degrees = 2;
             r.roll_degrees = 1.5;
             r.focal_ratio = 0.97;
             r.vertical_offset = 12;
         }),
         1.0, true},
        {"everything at once through pincushion lenses",
         rig_with([](camera_rig& r) {
             r.toe_in_degrees = 2;
             r.roll_degrees = -3;
             r.focal_ratio = 1.03;
             r.vertical_offset = -7;
             r.k1 = 0.05;
         }),
         2.0, true},
        {"turned and toed in through a webcam's barrel lenses",
         rig_with([](camera_rig& r) {
             r.toe_in_degrees = 1;
             r.roll_degrees = 1;
             r.k1 = -0.3;
         }),
         1.0, true},
        {"another exposure and white balance",
         rig_with([](camera_rig& r) {
             r.roll_degrees = 1;
             r.right_gain[0] = 0.65;
             r.right_gain[1] = 0.75;
             r.right_gain[2] = 0.9;
         }),
         1.0, true},
        // Squares a repeat up or down line up as well as the true ones: the rows must not end
        // a square apart. The whole wall is squares.
        {"checkerboard wall, the right sensor lower",
         rig_with([](camera_rig& r) {
             r.wall = camera_rig::pattern::checkerboard;
             r.pattern_half_width = 1e9;
             r.pattern_top = -1e9;
             r.vertical_offset = 10;
             r.roll_degrees = 0.5;
         }),
         1.0, true, false},
        // The nearest thing in view is smooth and plain, cut by the frame, with little or no
        // detail to match, as a car's door, a table top or a wall beside the camera often are.
        {"smooth dark glossy panel cut by the left and bottom edges",
         rig_with([](camera_rig& r) {
             r.panel_distance = 1.5;
             r.panel_x = -0.9;
             r.panel_contrast = 0.05;
             r.panel_shade = 40;
             r.panel_gloss = 150;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        {"smooth plain bright panel cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 2;
             r.panel_x = -0.4;
             r.panel_contrast = 0.03;
             r.panel_shade = 200;
         }),
         1.0, false},
        // Hand-held: one camera moved sideways between two shots and turned towards the scene,
        // the near panel's parallax a quarter of the width and more.
        {"hand-held, moved 30 cm and turned 3 degrees",
         rig_with([](camera_rig& r) {
             r.width = 1200;
             r.height = 800;
             r.focal = 1000;
             r.baseline = 0.3;
             r.toe_in_degrees = 3;
             r.roll_degrees = 1;
             r.panel_distance = 1.5;
             r.panel_x = -0.3;
         }),
         1.0, true},
        {"hand-held, moved 50 cm and turned 5 degrees",
         rig_with([](camera_rig& r) {
             r.width = 1200;
             r.height = 800;
             r.focal = 1000;
             r.baseline = 0.5;
             r.toe_in_degrees = 5;
             r.roll_degrees = 2;
             r.panel_distance = 1.2;
             r.panel_x = -0.3;
         }),
         1.5, true},
        // The second shot also taken higher and nearer: near and far things then lie on rows
        // apart by different amounts in the two views, which only mapping both undoes.
        {"hand-held, moved 30 cm, raised 5 cm, 10 cm nearer and turned 3 degrees",
         rig_with([](camera_rig& r) {
             r.width = 1200;
             r.height = 800;
             r.focal = 1000;
             r.baseline = 0.3;
             r.rise = 0.05;
             r.forward = 0.1;
             r.detailed_near = true;
             r.toe_in_degrees = 3;
             r.roll_degrees = 1;
             r.panel_distance = 1.5;
             r.panel_x = -0.3;
         }),
         1.0, true},
        // Lowered and stepped back, both views are turned by more than 10 degrees: the panel
        // that faced the cameras then slopes away in them, its parallax 46 px apart from one
        // corner to the other, and the window does not yet reach its nearest corner.
        {"hand-held, moved 40 cm, lowered 10 cm, 10 cm farther and turned 4 degrees",
         rig_with([](camera_rig& r) {
             r.width = 1200;
             r.height = 800;
             r.focal = 1000;
             r.baseline = 0.4;
             r.rise = -0.1;
             r.forward = -0.1;
             r.detailed_near = true;
             r.toe_in_degrees = 4;
             r.roll_degrees = -1.5;
             r.panel_distance = 1.5;
             r.panel_x = -0.3;
         }),
         1.0, true, true, false},
        // Turned towards the cameras, the panel's near end is a thin sliver where the frame's
        // bottom cuts its nearer edge: it must stand behind the window all the same.
        {"panel turned 50 degrees, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 2.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = 50;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        // Nearer, the panel turned towards the cameras comes nearer than the matched details
        // suggest searching, and its plain inside says nothing: its outline tells how far the
        // search must reach.
        {"panel at 1.5 m turned 40 degrees, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 1.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = 40;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        {"panel at 1.5 m turned 50 degrees, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 1.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = 50;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        {"panel cut by the left edge",
         rig_with([](camera_rig& r) {
             r.panel_x = -1.75;
             r.toe_in_degrees = 1;
         }),
         1.0, true},
    };
    for (const rig_case& each : cases) {
        check_alignment(each);
    }
}

// A pattern that repeats over most of the frame, under a real rig's turn, keystone and lenses:
// every detail of it matches a repeat away as well as in place, and only what it does not cover
// tells where the rows lie.
TEST(RigAlignment, RepeatingPatternsLineUpInPlaceNotAPeriodAway) {
    const rig_case cases[] = {
        {"fine checkerboard wall",
         rig_with([](camera_rig& r) {
             r.wall = camera_rig::pattern::checkerboard;
             r.wall_period = 0.05;
             r.toe_in_degrees = 1.5;
             r.roll_degrees = 1;
             r.vertical_offset = 9;
             r.k1 = -0.1;
         }),
         1.0, true, false, false},
        {"brick wall",
         rig_with([](camera_rig& r) {
             r.wall = camera_rig::pattern::bricks;
             r.wall_period = 0.24;
             r.toe_in_degrees = 1;
             r.roll_degrees = -1.5;
             r.focal_ratio = 1.02;
             r.vertical_offset = -11;
             r.k1 = -0.1;
         }),
         1.0, true, false},
        // Two webcams with strongly bent lenses before a wall of squares, as a board held up
        // to calibrate them is seen: what decides the lens is the unique details beyond the
        // squares. The right sensor's offset moves its lens's middle too, which a lens taken out
        // about the middle of each picture cannot follow to the last pixel at the corners.
        {"checkerboard wall through a webcam's barrel lenses",
         rig_with([](camera_rig& r) {
             r.width = 640;
             r.height = 480;
             r.focal = 640;
             r.k1 = -0.3;
             r.wall = camera_rig::pattern::checkerboard;
             r.pattern_half_width = 1e9;
             r.pattern_top = -1e9;
             r.vertical_offset = 10;
             r.roll_degrees = 0.5;
         }),
         1.5, true, false, false},
    };
    for (const rig_case& each : cases) {
        check_alignment(each);
    }
}

// Turned away from the cameras, the panel's nearest part is its near edge, and where the frame
// cuts that edge its plain inside beside it tells nothing: the edge itself, where the panel ends
// against what lies beyond it, says how near the cut part comes.
TEST(RigAlignment, WhatTheFrameCutsOfAPanelTurnedAwayStandsBehindTheWindow) {
    const rig_case cases[] = {
        {"panel at 2.5 m turned 40 degrees away, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 2.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = -40;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        {"panel at 2.5 m turned 50 degrees away, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 2.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = -50;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
        {"panel at 1.5 m turned 40 degrees away, its near end cut by the bottom edge",
         rig_with([](camera_rig& r) {
             r.panel_distance = 1.5;
             r.panel_x = -0.6;
             r.panel_turn_degrees = -40;
             r.roll_degrees = 0.5;
         }),
         1.0, true},
    };
    for (const rig_case& each : cases) {
        check_alignment(each);
    }
}

// A board of squares a metre from two webcams 25 cm apart, turned towards them and
// filling most of the frame: its parallax is a third of the width and more, and the first look's
// wide search, from the background's parallax on, would reach past what its small copy holds.
// The rows and the window are checked; the depth told spans only what the searches reached.
TEST(RigAlignment, ANearBoardFillingTheFrameIsSearchedOnlyAsFarAsTheCopyHolds) {
    const camera_rig rig = testing::webcams_before_a_board(-0.2, 30);
    const rig_pair pair = render_rig_pair(rig);
    const alignment_result result = align_pair(pair.left, pair.right);
    SCOPED_TRACE(describe(result));
    ASSERT_TRUE(result.matched);
    const aligned_geometry geometry = measure(rig, result);
    EXPECT_LE(geometry.worst_row_error, 1.0);
    EXPECT_GE(geometry.panel_front, -2.0);
    EXPECT_LE(geometry.panel_front, 5.0);
    EXPECT_GE(geometry.cut_front, -1.0);
}

// Through the webcams' barrel lenses, the same board turned with its near end in the frame: a
// first look across half the width finds the squares' repeats matching everywhere and asks for a
// search so wide that the board's own parallax is lost among them; the search then reaches only
// as far as the board's outline says.
TEST(RigAlignment, ANearBoardOfSquaresIsNotLostToItsRepeatsInAWideSearch) {
    const rig_case board = {"board of squares at 1 m turned 30 degrees, through barrel lenses",
                            [] {
                                camera_rig r = testing::webcams_before_a_board(-0.5, 30);
                                r.k1 = -0.1;
                                return r;
                            }(),
                            1.0, true};
    check_alignment(board);
}

// Turned away from two webcams with its near edge a little right of the picture's left edge, a
// board of squares comes nearest where the dense search, reaching nearer than the details,
// compares nothing: no further from the edge than that reach.
TEST(RigAlignment, ANearBoardByTheLeftEdgeStandsBehindTheWindow) {
    const rig_case board = {"board of squares at 1 m turned 20 degrees away, by the left edge",
                            testing::webcams_before_a_board(-0.22, -20), 1.0, true};
    check_alignment(board);
}

} // namespace
} // namespace plexa
