#include "test_support.h"

#include "platform/core/native_path.h"
#include "platform/core/sanitizers.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace plexa::testing {

temporary_folder::temporary_folder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("plexa-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

temporary_folder::~temporary_folder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string temporary_folder::file(const std::string& name) const {
    return to_utf8(path_ / to_native_path(name));
}

std::string read_whole_file(const std::string& path) {
    std::ifstream stream(to_native_path(path), std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

std::string native(std::string path) {
    for (char& c : path) {
        if (c == '\\' || c == '/') {
            c = path_separator;
        }
    }
    return path;
}

std::vector<std::string> non_empty_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

void write_whole_file(const std::string& path, const std::string& contents) {
    std::ofstream stream(to_native_path(path), std::ios::binary);
    stream << contents;
    if (!stream) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace plexa::testing

#ifdef PLEXA_THREAD_SANITIZER
// Under ThreadSanitizer every report fails its test. Qt and OpenCV are not built with the tool:
// the threads they start themselves (Qt's thread pool, OpenCV's TBB workers in alignment) hand
// work over in ways it cannot see, so races inside their libraries are not reported. Our own
// threads hand theirs over through std::mutex.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1";
}
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6Widgets.so\n"
           "race:libopencv_core.so\nrace:libtbb.so\n";
}
#endif
