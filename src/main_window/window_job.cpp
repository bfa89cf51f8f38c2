#include "main_window/window_job.h"

#include "platform/window/application.h"
#include "platform/window/background_thread.h"

#include <exception>
#include <utility>

namespace plexa {

window_job::window_job(QThreadPool& pool, QObject* parent) : QObject(parent), pool_(pool) {}

void window_job::start(work task) {
    if (current_) {
        current_->cancel();
    }
    current_ = std::make_shared<job_control>();
    const std::uint64_t generation = ++generation_;
    pool_.start([this, task = std::move(task), control = current_, generation] {
        give_way_to_the_ui_thread();
        outcome result;
        try {
            result = task(*control);
        } catch (...) {
            result = [failure = std::current_exception()] { std::rethrow_exception(failure); };
        }
        // Posted to this object, so it runs on the UI thread; the pool is waited for before
        // this object goes, so the post always finds it.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result), generation] { finish(result, generation); },
            Qt::QueuedConnection);
    });
    emit started();
}

void window_job::cancel() {
    if (!current_) {
        return;
    }
    current_->cancel();
    current_.reset();
    emit ended();
}

void window_job::finish(const outcome& result, std::uint64_t generation) {
    if (generation != generation_ || !current_) {
        return;
    }
    current_.reset();
    if (result) {
        run_handler(result);
    }
    emit ended();
}

} // namespace plexa
