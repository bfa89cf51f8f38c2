#pragma once

#include <QMimeData>
#include <string>
#include <vector>

namespace plexa {

// The paths of what a drag and drop carries, in order; an item that is no local file (a web
// address, text) comes as an empty path, for the drop's rules to refuse.
std::vector<std::string> dropped_files(const QMimeData& data);

} // namespace plexa
