#include "pairing_dialog/files_test_support.h"

#include "compose/composer.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "platform/core/native_path.h"
#include "platform/window/qt_text.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace plexa::testing {

std::string make_folder(const plexa_session& session, const std::string& name) {
    const std::string folder = session.folder.file(name);
    std::filesystem::create_directories(to_native_path(folder));
    return folder + path_separator;
}

std::string picture_files::add(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    // Widths differ too, so a picture mixed up with another one never passes; the height is
    // shared, as the composer needs it to be.
    const int seed = next_seed_++;
    pictures_[path] = write_test_picture(path, 20 + seed, picture_height, seed);
    return path;
}

Bitmap anaglyph_of(const Bitmap& left, const Bitmap& right) {
    layer_corrections none;
    Bitmap result;
    compose_anaglyph(left, right, none, result);
    return result;
}

std::vector<browser_entry> browser_entries() {
    std::vector<browser_entry> entries;
    const QListWidget* list = testing::child<QListWidget>(anaglyph_form, "file_listbox");
    for (int row = 0; row < list->count(); ++row) {
        entries.push_back(
            {to_std_string(list->item(row)->text()), anaglyph_form->browser_entry_record(row)});
    }
    return entries;
}

std::vector<std::string> texts_of(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.push_back(to_std_string(list->item(row)->text()));
    }
    return texts;
}

void at_next_pending_step(std::function<void()> step) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(files_form, &Tfiles_form::between_pairs, files_form,
                                   [connection, step = std::move(step)] {
                                       QObject::disconnect(*connection);
                                       step();
                                   });
}

void run_batch() {
    click(child<QPushButton>(files_form, "process_button"));
    if (!QTest::qWaitFor([] { return !files_form->processing(); }, 30000)) {
        ADD_FAILURE() << "the batch run did not end";
    }
    process_events();
}

} // namespace plexa::testing
