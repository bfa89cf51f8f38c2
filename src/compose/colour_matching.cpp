#include "compose/colour_matching.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace plexa {

namespace {

// The share of the width left out along each side, where one eye sees what the other does not.
constexpr double side_share = 0.05;
// The views are compared block by block first: a block is wide enough that what it shows differs
// between the eyes only at its edges, and one that shows something else in each view (a part only
// one eye sees) stands out from how the rest change.
constexpr int blocks_across = 16;
constexpr int blocks_down = 12;
constexpr int fit_rounds = 3;
// Blocks farther from the fit than this many times the blocks' median distance (or this many
// levels, when the views agree closely) are left out.
constexpr double outlier_spread = 3.0;
constexpr double least_outlier_distance = 3.0;

using histogram = std::array<double, 256>;
using channel_means = std::array<double, 3>;

struct block {
    int first_column, last_column, first_row, last_row;
};

std::vector<block> blocks_of(int width, int height) {
    const int side = static_cast<int>(side_share * width);
    const int inner = width - 2 * side;
    std::vector<block> blocks;
    for (int down = 0; down < blocks_down; ++down) {
        for (int across = 0; across < blocks_across; ++across) {
            const block each{side + inner * across / blocks_across,
                             side + inner * (across + 1) / blocks_across,
                             height * down / blocks_down, height * (down + 1) / blocks_down};
            if (each.last_column > each.first_column && each.last_row > each.first_row) {
                blocks.push_back(each);
            }
        }
    }
    return blocks;
}

channel_means means_of(const Bitmap& picture, const block& area) {
    channel_means sums{};
    for (int row = area.first_row; row < area.last_row; ++row) {
        const std::uint8_t* pixel =
            picture.scan_line(row) + static_cast<std::size_t>(area.first_column) * 3;
        for (int column = area.first_column; column < area.last_column; ++column, pixel += 3) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                sums[channel] += pixel[channel];
            }
        }
    }
    const double count = static_cast<double>(area.last_column - area.first_column) *
                         (area.last_row - area.first_row);
    for (double& sum : sums) {
        sum /= count;
    }
    return sums;
}

struct line {
    double gain = 1;
    double lift = 0;
};

double median_of(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The line through the middle of the points, undisturbed by up to nearly a third of them lying
// anywhere: the median of the slopes between every two, then the median of what is left.
line median_line(const std::vector<channel_means>& x, const std::vector<channel_means>& y,
                 std::size_t channel) {
    std::vector<double> slopes;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            const double run = x[j][channel] - x[i][channel];
            if (std::abs(run) > 1) {
                slopes.push_back((y[j][channel] - y[i][channel]) / run);
            }
        }
    }
    line found;
    if (!slopes.empty()) {
        found.gain = median_of(slopes);
    }
    std::vector<double> lifts;
    for (std::size_t i = 0; i < x.size(); ++i) {
        lifts.push_back(y[i][channel] - found.gain * x[i][channel]);
    }
    found.lift = lifts.empty() ? 0.0 : median_of(lifts);
    return found;
}

line least_squares_line(const std::vector<channel_means>& x, const std::vector<channel_means>& y,
                        std::size_t channel, const std::vector<bool>& kept) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (kept[i]) {
            n += 1;
            sx += x[i][channel];
            sy += y[i][channel];
            sxx += x[i][channel] * x[i][channel];
            sxy += x[i][channel] * y[i][channel];
        }
    }
    line found;
    const double spread = n * sxx - sx * sx;
    found.gain = n > 1 && spread > 0 ? (n * sxy - sx * sy) / spread : 1.0;
    found.lift = n > 0 ? (sy - found.gain * sx) / n : 0.0;
    return found;
}

// The blocks whose change from `view` to `reference` agrees with the bulk of them: each channel's
// block means fitted by a gain and a lift (robustly at first), the blocks far from the fit left
// out, and fitted again on the rest.
std::vector<block> agreeing_blocks(const Bitmap& reference, const Bitmap& view) {
    const std::vector<block> blocks = blocks_of(reference.width(), reference.height());
    std::vector<channel_means> wanted;
    std::vector<channel_means> seen;
    for (const block& each : blocks) {
        wanted.push_back(means_of(reference, each));
        seen.push_back(means_of(view, each));
    }
    std::vector<bool> kept(blocks.size(), true);
    for (int round = 0; round < fit_rounds; ++round) {
        std::vector<double> worst(blocks.size(), 0.0);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const line fit = round == 0 ? median_line(seen, wanted, channel)
                                        : least_squares_line(seen, wanted, channel, kept);
            const double gain = fit.gain;
            const double lift = fit.lift;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                worst[i] = std::max(worst[i],
                                    std::abs(wanted[i][channel] - (gain * seen[i][channel] + lift)));
            }
        }
        std::vector<double> sorted = worst;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                         sorted.end());
        const double limit =
            std::max(least_outlier_distance, outlier_spread * sorted[sorted.size() / 2]);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            kept[i] = worst[i] <= limit;
        }
    }
    std::vector<block> agreeing;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (kept[i]) {
            agreeing.push_back(blocks[i]);
        }
    }
    return agreeing;
}

// Each channel's count of each level over the blocks.
std::array<histogram, 3> histograms_of(const Bitmap& picture, const std::vector<block>& blocks) {
    std::array<histogram, 3> counts{};
    for (const block& area : blocks) {
        for (int row = area.first_row; row < area.last_row; ++row) {
            const std::uint8_t* pixel =
                picture.scan_line(row) + static_cast<std::size_t>(area.first_column) * 3;
            for (int column = area.first_column; column < area.last_column; ++column, pixel += 3) {
                for (std::size_t channel = 0; channel < 3; ++channel) {
                    counts[channel][pixel[channel]] += 1;
                }
            }
        }
    }
    return counts;
}

// Shares of the pixels at or below each level.
histogram cumulative(const histogram& counts) {
    histogram shares{};
    double total = 0;
    for (double count : counts) {
        total += count;
    }
    double sum = 0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        sum += counts[level];
        shares[level] = total > 0 ? sum / total : 0;
    }
    return shares;
}

// The level of `reference` at which its share below reaches `share`, between whole levels: the
// shade spread evenly across each level's bin.
double level_at(const histogram& reference, double share) {
    const auto above = std::lower_bound(reference.begin(), reference.end(), share);
    if (above == reference.end()) {
        return 255;
    }
    const auto level = static_cast<std::size_t>(above - reference.begin());
    const double below = level == 0 ? 0.0 : reference[level - 1];
    const double width = reference[level] - below;
    const double within = width > 0 ? (share - below) / width : 0.5;
    return static_cast<double>(level) - 0.5 + within;
}

// Where a level the view does not show in the blocks compared goes: between the levels around it
// that it does show, in proportion, or beyond the last of them by the same move.
void fill_unseen(const histogram& counts, std::array<double, 256>& matched) {
    int before = -1;
    for (int level = 0; level <= 256; ++level) {
        if (level < 256 && counts[static_cast<std::size_t>(level)] == 0) {
            continue;
        }
        const auto at = [&](int each) { return matched[static_cast<std::size_t>(each)]; };
        for (int unseen = before + 1; unseen < level; ++unseen) {
            double value = unseen;
            if (before >= 0 && level < 256) {
                value = at(before) + (at(level) - at(before)) * (unseen - before) / (level - before);
            } else if (before >= 0) {
                value = unseen + at(before) - before;
            } else if (level < 256) {
                value = unseen + at(level) - level;
            }
            matched[static_cast<std::size_t>(unseen)] = value;
        }
        before = level;
    }
}

} // namespace

channel_levels channel_levels::unchanged() {
    channel_levels levels;
    for (auto& table : levels.table) {
        for (std::size_t level = 0; level < table.size(); ++level) {
            table[level] = static_cast<std::uint8_t>(level);
        }
    }
    return levels;
}

channel_levels matched_levels(const Bitmap& reference, const Bitmap& view) {
    if (reference.empty() || view.empty() || reference.width() != view.width() ||
        reference.height() != view.height()) {
        return channel_levels::unchanged();
    }
    const std::vector<block> compared = agreeing_blocks(reference, view);
    const std::array<histogram, 3> wanted = histograms_of(reference, compared);
    const std::array<histogram, 3> seen = histograms_of(view, compared);
    channel_levels levels;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const histogram wanted_shares = cumulative(wanted[channel]);
        const histogram seen_shares = cumulative(seen[channel]);
        std::array<double, 256> matched{};
        for (std::size_t level = 0; level < 256; ++level) {
            // The middle of the level's own share.
            const double share =
                (seen_shares[level] + (level == 0 ? 0.0 : seen_shares[level - 1])) / 2;
            matched[level] = level_at(wanted_shares, share);
        }
        fill_unseen(seen[channel], matched);
        for (std::size_t level = 0; level < 256; ++level) {
            levels.table[channel][level] =
                static_cast<std::uint8_t>(std::clamp(std::lround(matched[level]), 0L, 255L));
        }
    }
    return levels;
}

void apply_levels(const channel_levels& levels, const Bitmap& picture, Bitmap& result) {
    if (&result != &picture) {
        result.resize(picture.width(), picture.height());
    }
    for (int row = 0; row < picture.height(); ++row) {
        const std::uint8_t* from = picture.scan_line(row);
        std::uint8_t* to = result.scan_line(row);
        for (int column = 0; column < picture.width(); ++column) {
            for (std::size_t channel = 0; channel < 3; ++channel, ++from, ++to) {
                *to = levels.table[channel][*from];
            }
        }
    }
}

} // namespace plexa
