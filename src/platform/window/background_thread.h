#pragma once

namespace plexa {

// Lets the calling thread (and the threads it starts from now on) give way to the UI thread
// when the processors are all busy: long work behind a window must not make the window late.
// Where the system has no such setting per thread, nothing changes.
void give_way_to_the_ui_thread();

} // namespace plexa
