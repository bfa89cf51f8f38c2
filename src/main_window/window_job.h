#pragma once

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace plexa {

// What a job's work may look at while it runs: whether it is no longer wanted.
class job_control {
public:
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

// One kind of the window's long work (a load, Align, a composition, an export). The work runs
// on a pool thread and hands back what is to be done with its result; that is done on the UI
// thread, in one slot, through run_handler, so an error the work threw shows as any handler's
// would. A newer start supersedes the job under way, and cancel() drops it: it is told to stop,
// and what it hands back is thrown away.
class window_job : public QObject {
    Q_OBJECT

public:
    using outcome = std::function<void()>;
    using work = std::function<outcome(const job_control&)>;

    // The pool must outlive the jobs it runs: its owner waits for it before this goes.
    window_job(QThreadPool& pool, QObject* parent);

    void start(work task);
    void cancel();
    // A job started here has not yet been applied, dropped or superseded.
    bool running() const { return current_ != nullptr; }

signals:
    void started();
    // The job that was running has been applied, or cancelled.
    void ended();

private:
    void finish(const outcome& result, std::uint64_t generation);

    QThreadPool& pool_;
    std::shared_ptr<job_control> current_;
    std::uint64_t generation_ = 0;
};

} // namespace plexa
