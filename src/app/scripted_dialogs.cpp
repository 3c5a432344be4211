/*
 * Implements the test-only dialog backend. Each open, save or message dialog first logs itself as
 * one JSON line on stdout, then takes the next line of the script. It answers that line at once,
 * after a GLib timeout for an "after" line, or never for "hold", where its callback is parked in
 * the script so it is neither called nor destroyed. Scripts are read whole up front by
 * load_dialog_script, and answers are consumed in the order the dialogs appear.
 */
#include "app/scripted_dialogs.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace lumivex {

namespace {

void log_dialog(nlohmann::json entry) {
  // The `replace` handler swaps invalid UTF-8 in titles or paths for a replacement character
  // instead of throwing; the flush lets a reader of the pipe see each line at once.
  std::printf("%s\n", entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

std::string next_answer(DialogScript& script) {
  // An exhausted script answers "cancel", so further dialogs still settle.
  if (script.answers.empty()) return "cancel";
  std::string answer = std::move(script.answers.front());
  script.answers.pop_front();
  return answer;
}

// Runs `answer` with the script line after the delay of an "after" line, at once otherwise: a
// dialog held open as long as a user may take, answered from the main loop as a real one is.
void answer_when_due(std::string line, std::function<void(const std::string&)> answer) {
  constexpr std::string_view kAfter = "after ";
  if (!line.starts_with(kAfter)) {
    answer(line);
    return;
  }
  // Example: "after 250 path /a.glb" parses 250, leaves `rest` on the space, and skips that one
  // character to give "path /a.glb". Both "after 250" and "after x" give an empty answer, which a
  // file dialog reads as nothing and a question as false.
  const char* begin = line.data() + kAfter.size();
  const char* end = line.data() + line.size();
  guint milliseconds = 0;
  const auto [rest, error] = std::from_chars(begin, end, milliseconds);
  const std::string due = error == std::errc() && rest < end ? std::string(rest + 1, end) : "";
  // Heap-owned so the callback outlives this call; GLib deletes it through the destroy notify once
  // the source is gone, which happens after its single run.
  auto later =
      std::make_unique<std::function<void()>>([answer = std::move(answer), due] { answer(due); });
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Fires once only.
        return G_SOURCE_REMOVE;
      },
      later.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

nlohmann::json filters_json(const std::vector<gtk::FileFilter>& filters) {
  nlohmann::json list = nlohmann::json::array();
  for (const gtk::FileFilter& filter : filters) {
    list.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
  }
  return list;
}

void file_dialog(DialogScript* script, const char* kind, const gtk::FileDialogRequest& request,
                 gtk::PathAnswer answer) {
  log_dialog({{"dialog", kind},
              {"title", request.title},
              {"currentName", request.current_name},
              {"filters", filters_json(request.filters)}});
  const std::string line = next_answer(*script);
  // Stored rather than dropped, so the answer callback is never called and never destroyed.
  if (line == "hold") {
    script->held_paths.push_back(std::move(answer));
    return;
  }
  answer_when_due(line, [answer = std::move(answer)](const std::string& due) {
    if (due.starts_with("path ")) {
      // Drops the five characters of "path ", so "path /t/a.glb" answers "/t/a.glb".
      answer(due.substr(5));
    } else {
      answer(std::nullopt);
    }
  });
}

}  // namespace

// Fails only when the file cannot be opened. Empty lines are skipped, so a blank line never uses
// up a dialog's answer.
bool load_dialog_script(const std::string& file, DialogScript& script) {
  std::ifstream in(file);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) script.answers.push_back(line);
  }
  return true;
}

// Every handler captures the raw pointer and ignores the parent window.
gtk::DialogBackend scripted_dialog_backend(DialogScript* script) {
  gtk::DialogBackend backend;
  backend.open = [script](GtkWindow*, gtk::FileDialogRequest request, gtk::PathAnswer answer) {
    file_dialog(script, "open", request, std::move(answer));
  };
  backend.save = [script](GtkWindow*, gtk::FileDialogRequest request, gtk::PathAnswer answer) {
    file_dialog(script, "save", request, std::move(answer));
  };
  backend.message = [script](GtkWindow*, gtk::MessageRequest request, gtk::ChoiceAnswer answer) {
    const char* kind = request.kind == gtk::MessageKind::Confirm ? "confirm"
                       : request.kind == gtk::MessageKind::Ask   ? "ask"
                                                                 : "message";
    log_dialog({{"dialog", kind}, {"title", request.title}, {"message", request.message}});
    const std::string line = next_answer(*script);
    if (line == "hold") {
      script->held.push_back(std::move(answer));
      return;
    }
    answer_when_due(
        line, [answer = std::move(answer)](const std::string& due) { answer(due == "accept"); });
  };
  return backend;
}

}  // namespace lumivex
