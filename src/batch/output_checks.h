#pragma once

#include "batch/pair_step.h"

#include <cstddef>
#include <string>
#include <vector>

namespace plexa {

// A pair's files as a batch run plans them: the output named after the left picture, beside it,
// with the extension `layout` needs.
pair_files planned_pair(const std::string& left, const std::string& right,
                        viewing_layout layout = viewing_layout::anaglyph);

// What keeps a batch's pairs from running as listed. Each is found before anything is written:
// a run that wrote over its own pictures, or one anaglyph over another, would lose files and
// list pairs under pictures the files no longer show.
enum class plan_fault {
    output_is_own_picture,   // "x.jpg x-plexa.jpg": the anaglyph would replace the right picture
    output_is_other_picture, // one pair writes a picture that another one reads
    same_output,             // two pairs write one anaglyph (the same left picture twice)
    line_break,              // a name that no set file can list
};

struct plan_problem {
    plan_fault fault;
    std::size_t pair;       // position in the list, from 0: the pair that writes, or names
    std::size_t other_pair; // the pair it meets (for output_is_other_picture and same_output)
    std::string path;       // the file they meet in, or the name with the line break
};

// Every problem of the list, in the order of the pairs. Paths are compared made absolute.
std::vector<plan_problem> find_plan_problems(const std::vector<pair_files>& pairs);

// The problems as one message, pairs counted from 1; only the first few are named in full.
std::string describe_plan_problems(const std::vector<plan_problem>& problems);

// Whether a pair's anaglyph can be taken as done: it exists, is at least as new as both
// pictures, and is a whole picture file (a killed run or a full disk leave files cut short).
// A time or file that cannot be read makes the pair run again.
bool output_is_up_to_date(const pair_files& pair);

} // namespace plexa
