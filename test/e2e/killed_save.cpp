// Test-only: a save of NEW into PATH written in place and killed part-way, as a crash leaves one:
// the first TORN bytes of NEW over the old ones, and the save's record in RECORDS.
//   lumivex-killed-save PATH RECORDS NEW TORN
// Exits 0 once the save was killed so, 1 otherwise.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "core/file_save.h"
#include "core/native_commands.h"

namespace {

std::string fresh;
std::size_t torn_at = 0;

void kill_while_writing(lumivex::InPlaceStep step, int fd) {
  if (step != lumivex::InPlaceStep::writing) return;
  if (::pwrite(fd, fresh.data(), torn_at, 0) != static_cast<ssize_t>(torn_at)) ::_exit(3);
  ::raise(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PATH RECORDS NEW TORN\n", argv[0]);
    return 2;
  }
  fresh = argv[3];
  torn_at = std::strtoul(argv[4], nullptr, 10);
  if (torn_at >= fresh.size()) return 2;
  const pid_t child = ::fork();
  if (child == 0) {
    lumivex::watch_in_place_steps(kill_while_writing);
    lumivex::save_bytes_to_path(
        argv[1], std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size()),
        lumivex::SaveRecords{argv[2]});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 1;
}
