#pragma once

#include "platform/core/error.h"
#include "platform/core/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// A set file lists the pairs of a batch run by name: section "main" with "path" (the one folder
// of every picture, ending in path_separator) and "count", and one section "image"N per pair,
// N from 1, with "main" (the anaglyph's name), "left" and "right" (picture names in "path").

// The name every batch run writes its set under, in the program's folder.
inline constexpr const char* last_set_file_name = "last-set.plexa";

// The set dialog's filter.
inline constexpr const char* set_file_filter = "Plexa format (*.plexa)|*.plexa";

// A chosen file is a set only when its last six characters are ".plexa", case included:
// "set.PLEXA" and "plexa" are refused.
bool has_set_extension(const std::string& file_name);

// One pair of a set: file names without a folder.
struct set_entry {
    std::string main; // the anaglyph's name, shown in the browser list
    std::string left;
    std::string right;

    friend bool operator==(const set_entry&, const set_entry&) = default;
};

// Writes a set pair by pair while a run goes on, each key reaching the file at once. The file
// is not emptied: sections and keys of an earlier, longer set stay where they are, and the
// count keeps readers from reaching them. The count is written after every pair, so a run
// that is killed leaves a set listing exactly the pairs it finished. Nothing is written before
// the first pair. A write that fails throws "Unable to write to %s".
class set_file_writer {
public:
    explicit set_file_writer(std::string path);
    // Into a file kept in memory, to be written at once.
    explicit set_file_writer(ini_file file) : file_(std::move(file)) {}

    // Section "image"N for the next pair, with "main", "left", "right" in that order, then
    // "count"; the first pair also writes "path", the folder of all pictures of the set.
    void add_pair(const std::string& folder, const set_entry& entry);

    // Writes "count": the pairs added so far, 0 when none. Call it when the run ends, however
    // it ends, also after an error in a later pair, so the file lists what was written.
    void finish();

    std::int32_t pairs_written() const { return pairs_written_; }
    const ini_file& file() const { return file_; }

private:
    ini_file file_;
    std::int32_t pairs_written_ = 0;
};

// A set as read: the folder (ending in path_separator) and the pairs to list, in the order of
// their numbers. A picture's full path is folder + name.
struct set_contents {
    std::string folder;
    std::vector<set_entry> entries;
};

// Reads "path" (default program_folder, a separator appended when it lacks one), "count"
// (default 0; missing, empty, negative or not a number lists nothing), then sections image1 up
// to image<count>, passing over every section in which "left", "right" or "main" is missing or
// empty. Reading never fails and never opens a picture; a missing file lists nothing.
set_contents read_set_file(const ini_file& file, const std::string& program_folder);
set_contents read_set_file(const std::string& path, const std::string& program_folder);

// A set file named on purpose: one that cannot be read fails with a file_error giving the
// system's reason instead of listing nothing, and one without "path" has its pictures in its
// own folder. It must also be whole, as the writer leaves even a killed run's set: "count" an
// integer from 0, and each of image1 to image<count> present with its three keys (an empty
// value passes the pair over, as read_set_file does). An empty file, one of other content, and
// one cut short, which would list fewer pairs than it holds, fail with a file_error saying so.
set_contents read_named_set_file(const std::string& path);

// A picture's name in a set whose folder is `folder`: its bare name when it lies there, else its
// path relative to the folder, so that loading the set (folder + name) still finds it; its full
// path where nothing relative exists (another drive).
std::string name_in_set(const std::string& folder, const std::string& picture);

// Two pairs of sets being merged that make the same anaglyph from different pictures: one of
// them would be listed under a picture the file no longer shows. Sets are counted from 0.
class set_conflict : public error {
public:
    set_conflict(std::string anaglyph, std::size_t first_set, std::size_t second_set);
    const std::string& anaglyph() const { return anaglyph_; }
    std::size_t first_set() const { return first_set_; }
    std::size_t second_set() const { return second_set_; }

private:
    std::string anaglyph_;
    std::size_t first_set_;
    std::size_t second_set_;
};

// Several sets as one: their pairs in the order of the sets, a pair that more than one lists
// only where it first appears, under the folder of the first set that lists a pair; pictures
// elsewhere are named relative to that folder. An anaglyph (the "main" name in its left
// picture's folder) that two pairs make from different pictures is a set_conflict: no set wins.
set_contents merge_sets(const std::vector<set_contents>& sets);

// Writes a whole set in one go, atomically: the file then holds this set and nothing else, and a
// failure leaves the old file as it was.
void write_set_file(const std::string& path, const set_contents& set);

} // namespace plexa
