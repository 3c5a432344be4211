#include "app/scripted_dialogs.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

namespace lumivex {

namespace {

void log_dialog(nlohmann::json entry) {
  std::printf("%s\n", entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(stdout);
}

std::string next_answer(DialogScript& script) {
  if (script.answers.empty()) return "cancel";
  std::string answer = std::move(script.answers.front());
  script.answers.pop_front();
  return answer;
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
  if (line == "hold") {
    script->held_paths.push_back(std::move(answer));
    return;
  }
  if (line.starts_with("path ")) {
    answer(line.substr(5));
  } else {
    answer(std::nullopt);
  }
}

}  // namespace

bool load_dialog_script(const std::string& file, DialogScript& script) {
  std::ifstream in(file);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) script.answers.push_back(line);
  }
  return true;
}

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
    answer(line == "accept");
  };
  return backend;
}

}  // namespace lumivex
