#include "batch/output_checks.h"

#include "batch/batch_messages.h"
#include "batch/output_naming.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "picture/picture_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace plexa {

namespace {

// Beyond these the message would bury the first ones; the count tells the rest.
constexpr std::size_t problems_named = 5;

bool has_line_break(const std::string& name) {
    return name.find_first_of("\r\n") != std::string::npos;
}

std::string numbered(std::size_t position) {
    return std::to_string(position + 1);
}

// A name as a message can show it on one line.
std::string quoted(const std::string& path) {
    std::string shown = "\"";
    for (const char c : path) {
        shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    }
    return shown + "\"";
}

// Only pair numbers go through the placeholders, so a path holding "%s" cannot take their place.
std::string described(const plan_problem& problem) {
    const std::string pair = numbered(problem.pair);
    const std::string other = numbered(problem.other_pair);
    switch (problem.fault) {
    case plan_fault::output_is_own_picture:
        return format_message(batch_messages::plan_own_picture, pair) + quoted(problem.path);
    case plan_fault::output_is_other_picture:
        return format_message(format_message(batch_messages::plan_other_picture, pair).c_str(),
                              other) +
               quoted(problem.path);
    case plan_fault::same_output:
        return format_message(format_message(batch_messages::plan_same_output, other).c_str(),
                              pair) +
               quoted(problem.path);
    case plan_fault::line_break:
        return format_message(batch_messages::plan_line_break, pair) + quoted(problem.path);
    }
    return {};
}

} // namespace

pair_files planned_pair(const std::string& left, const std::string& right,
                        viewing_layout layout) {
    const record_names names = make_record_names(left, right, layout);
    return {left, right, names.output_folder + names.output_name};
}

std::vector<plan_problem> find_plan_problems(const std::vector<pair_files>& pairs) {
    std::vector<plan_problem> problems;
    // Who writes each output, the first one when two do.
    std::map<std::string, std::size_t> writers;
    std::vector<std::string> outputs;
    outputs.reserve(pairs.size());
    for (std::size_t at = 0; at < pairs.size(); ++at) {
        outputs.push_back(absolute_path(pairs[at].output));
        writers.try_emplace(outputs.back(), at);
    }
    for (std::size_t at = 0; at < pairs.size(); ++at) {
        const pair_files& pair = pairs[at];
        for (const std::string* name : {&pair.left, &pair.right, &pair.output}) {
            if (has_line_break(*name)) {
                problems.push_back({plan_fault::line_break, at, at, *name});
            }
        }
        const std::string left = absolute_path(pair.left);
        const std::string right = absolute_path(pair.right);
        if (outputs[at] == left || outputs[at] == right) {
            problems.push_back({plan_fault::output_is_own_picture, at, at, outputs[at]});
        }
        if (const std::size_t first = writers.at(outputs[at]); first != at) {
            problems.push_back({plan_fault::same_output, at, first, outputs[at]});
        }
        // A stereo file named as both pictures is one picture, told once.
        const std::vector<std::string> pictures =
            left == right ? std::vector<std::string>{left} : std::vector<std::string>{left, right};
        for (const std::string& picture : pictures) {
            const auto writer = writers.find(picture);
            if (writer != writers.end() && writer->second != at) {
                problems.push_back(
                    {plan_fault::output_is_other_picture, writer->second, at, picture});
            }
        }
    }
    return problems;
}

std::string describe_plan_problems(const std::vector<plan_problem>& problems) {
    std::string message = batch_messages::plan_refused;
    for (std::size_t at = 0; at < std::min(problems.size(), problems_named); ++at) {
        message += (at == 0 ? "" : "; ") + described(problems[at]);
    }
    if (problems.size() > problems_named) {
        message += format_message(batch_messages::plan_more,
                                  std::to_string(problems.size() - problems_named));
    }
    return message;
}

bool output_is_up_to_date(const pair_files& pair) {
    std::error_code failure;
    const auto output = to_native_path(pair.output);
    if (!std::filesystem::is_regular_file(output, failure)) {
        return false;
    }
    const auto made = std::filesystem::last_write_time(output, failure);
    if (failure) {
        return false;
    }
    for (const std::string* picture : {&pair.left, &pair.right}) {
        const auto taken = std::filesystem::last_write_time(to_native_path(*picture), failure);
        if (failure || taken > made) {
            return false;
        }
    }
    return picture_file_is_whole(pair.output);
}

} // namespace plexa
