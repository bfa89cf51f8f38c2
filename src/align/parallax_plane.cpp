/*
 * Fits z = a x + b y + c to samples of which some may be wrong. fitted_plane draws triples at
 * random, counts the samples near the plane through each, and hands the largest such set back to
 * least_squares_plane, which solves the triples and the final fit alike. Each call starts afresh
 * and keeps no state.
 */
#include "align/parallax_plane.h"

#include <cmath>
#include <random>

namespace plexa {

namespace {

constexpr int attempts = 200;

std::optional<parallax_plane> least_squares_plane(const std::vector<cv::Point3d>& samples,
                                                  const std::vector<char>& kept) {
    cv::Matx33d normal = cv::Matx33d::zeros();
    cv::Vec3d right_side(0, 0, 0);
    std::size_t count = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (kept[i] != 0) {
            const cv::Vec3d row(samples[i].x, samples[i].y, 1);
            normal += row * row.t();
            right_side += row * samples[i].z;
            ++count;
        }
    }
    cv::Vec3d solved;
    // Three unknowns need three samples; a triple lying in a line makes the matrix singular.
    if (count < 3 || !cv::solve(normal, right_side, solved, cv::DECOMP_CHOLESKY)) {
        return std::nullopt;
    }
    return parallax_plane{solved[0], solved[1], solved[2], count};
}

} // namespace

std::optional<parallax_plane> fitted_plane(const std::vector<cv::Point3d>& samples,
                                           double tolerance) {
    if (samples.size() < 3) {
        return std::nullopt;
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> any(0, samples.size() - 1);
    const auto on = [&](const parallax_plane& plane, std::vector<char>& kept) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            kept[i] = std::abs(plane.at(samples[i].x, samples[i].y) - samples[i].z) <= tolerance;
            count += kept[i] != 0 ? 1 : 0;
        }
        return count;
    };
    std::vector<char> kept(samples.size());
    std::vector<char> best_kept;
    std::size_t best = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<char> three(samples.size(), 0);
        // Draws may coincide: 4, 9, 4 marks only two samples, so the fit gives none and the
        // attempt is spent.
        three[any(random)] = three[any(random)] = three[any(random)] = 1;
        const std::optional<parallax_plane> plane = least_squares_plane(samples, three);
        if (plane && plane->kept == 3) {
            const std::size_t count = on(*plane, kept);
            // On a tie the earlier plane stays.
            if (count > best) {
                best = count;
                best_kept = kept;
            }
        }
    }
    // With no plane found best_kept is still empty, and the refit would index it by sample.
    if (best < 3) {
        return std::nullopt;
    }
    std::optional<parallax_plane> plane = least_squares_plane(samples, best_kept);
    if (plane) {
        // Counted again, as the refitted plane may gain or lose samples near the tolerance.
        plane->kept = on(*plane, kept);
    }
    return plane;
}

} // namespace plexa
