// A fatal GLib error ends the process as a failure to run does: its text on the error output and
// exit status 101, not SIGTRAP; other messages go on as GLib writes them.
#include "gtk/fatal_log.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace lumivex::gtk {
namespace {

struct Ended {
  bool exited = false;
  int status = -1;
  std::string error_output;
};

// Runs `body` in a forked child whose error output is caught; it exits 0 if `body` returns.
Ended run_in_child(const std::function<void()>& body) {
  int err[2];
  if (::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(err[0]);
    ::dup2(err[1], STDERR_FILENO);
    body();
    ::_exit(0);
  }
  ::close(err[1]);
  Ended ended;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(err[0], buffer, sizeof buffer)) > 0) ended.error_output.append(buffer, n);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ended.exited = WIFEXITED(status);
  ended.status = ended.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return ended;
}

struct FatalCase {
  const char* what;
  std::function<void()> log;
  bool exited;
  int status;
  std::string error_output;  // the whole output, or for a message that goes on, a part of it
};

TEST(FatalLog, AFatalErrorEndsWithItsTextAndTheRunFailureStatus) {
  const FatalCase cases[] = {
      {"an error with no log domain, as WebKit's start-up error has",
       [] { g_log(nullptr, G_LOG_LEVEL_ERROR, "readPIDFromPeer: %s", "short read"); }, true, 101,
       "error while running the application: readPIDFromPeer: short read\n"},
      {"an error of a domain", [] { g_log("Gtk", G_LOG_LEVEL_ERROR, "%s", "no display"); }, true,
       101, "error while running the application: Gtk: no display\n"},
      {"a structured error",
       [] { g_log_structured("Lumivex", G_LOG_LEVEL_ERROR, "MESSAGE", "%s", "structured"); }, true,
       101, "error while running the application: Lumivex: structured\n"},
      {"a warning, which goes on", [] { g_log("Lumivex", G_LOG_LEVEL_WARNING, "%s", "a warning"); },
       true, 0, "a warning"},
  };
  for (const FatalCase& c : cases) {
    const Ended ended = run_in_child([&] {
      end_fatal_logs_with("error while running the application: ", 101);
      c.log();
    });
    EXPECT_EQ(ended.exited, c.exited) << c.what << ": signal " << ended.status;
    EXPECT_EQ(ended.status, c.status) << c.what;
    if (c.status == 0) {
      EXPECT_NE(ended.error_output.find(c.error_output), std::string::npos)
          << c.what << ": " << ended.error_output;
    } else {
      EXPECT_EQ(ended.error_output, c.error_output) << c.what;
    }
  }
}

TEST(FatalLog, WithoutItAFatalErrorEndsBySignal) {
  const Ended ended = run_in_child([] { g_log(nullptr, G_LOG_LEVEL_ERROR, "%s", "unhandled"); });
  EXPECT_FALSE(ended.exited);
}

}  // namespace
}  // namespace lumivex::gtk
