#include "gtk/fatal_log.h"

#include <glib.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace lumivex::gtk {

namespace {

struct FatalEnd {
  std::string prefix;
  int status = 1;
};

std::string_view field_text(const GLogField& field) {
  if (field.value == nullptr) return {};
  const auto* text = static_cast<const char*>(field.value);
  return field.length < 0 ? std::string_view(text) : std::string_view(text, field.length);
}

// The writer every GLib message reaches, structured or not: a fatal one goes no further to the
// breakpoint GLib would raise after it.
GLogWriterOutput write_or_end(GLogLevelFlags level, const GLogField* fields, gsize count,
                              gpointer data) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) == 0) {
    return g_log_writer_default(level, fields, count, nullptr);
  }
  const auto* end = static_cast<const FatalEnd*>(data);
  std::string_view domain;
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = field_text(fields[i]);
    if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = field_text(fields[i]);
  }
  // No allocation here: the message may be about memory that ran out.
  const std::string_view separator = domain.empty() ? "" : ": ";
  iovec parts[] = {
      {const_cast<char*>(end->prefix.data()), end->prefix.size()},
      {const_cast<char*>(domain.data()), domain.size()},
      {const_cast<char*>(separator.data()), separator.size()},
      {const_cast<char*>(message.data()), message.size()},
      {const_cast<char*>("\n"), 1},
  };
  [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, parts, 5);
  ::_exit(end->status);
}

}  // namespace

void end_fatal_logs_with(std::string prefix, int status) {
  // Lives as long as the process, as the writer does.
  static FatalEnd end;
  end = FatalEnd{std::move(prefix), status};
  g_log_set_writer_func(write_or_end, &end, nullptr);
}

}  // namespace lumivex::gtk
