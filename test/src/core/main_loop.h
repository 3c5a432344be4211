#pragma once

#include <glib.h>

#include <functional>

namespace lumivex {

// A read is answered from the main loop of the thread that called it: runs that loop until
// `answered` holds.
inline void run_main_loop_until(const std::function<bool()>& answered) {
  while (!answered()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace lumivex
