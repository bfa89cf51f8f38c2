#pragma once

#include <string>
#include <vector>

namespace plexa {

// What the program learns from the system at start: where its executable lies (its settings
// live beside it) and the arguments it was started with. Tests put a temporary folder there.
class runtime_environment {
public:
    virtual ~runtime_environment() = default;
    // Full path with the native separator.
    virtual std::string executable_path() const = 0;
    // The command-line arguments after the program's own name.
    virtual std::vector<std::string> arguments() const = 0;
};

runtime_environment& environment();
// Puts `replacement` in place of the real environment until it is called again; nullptr
// restores the real one. The caller keeps ownership.
void replace_environment(runtime_environment* replacement);

} // namespace plexa
