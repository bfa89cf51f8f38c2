#include "platform/window/background_thread.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace plexa {

// Linux keeps a nice value per thread, which the threads it starts inherit; a few steps below
// the UI thread's leave the work nearly all of an idle processor and the window its turn on a
// busy one. A failure (a limit set by the system) only leaves the thread as it was.
void give_way_to_the_ui_thread() {
#if defined(Q_OS_LINUX)
    constexpr int background_nice = 5;
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    if (getpriority(PRIO_PROCESS, thread) < background_nice) {
        setpriority(PRIO_PROCESS, thread, background_nice);
    }
#elif defined(Q_OS_WIN)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

} // namespace plexa
