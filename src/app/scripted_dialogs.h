#pragma once

#include <deque>
#include <string>
#include <vector>

#include "gtk/dialog_service.h"

namespace lumivex {

// Test-only dialogs: each dialog takes the next answer of a script, one a line:
//   path <PATH>   a file dialog answers PATH
//   cancel        a file dialog answers nothing, a question false
//   accept        a question answers true
//   hold          the dialog stays open: it never answers
//   after <MS> <ANSWER>   the dialog stays open MS milliseconds, then answers ANSWER
// Every dialog is written to the standard output as one JSON line. No answer left means cancel.
struct DialogScript {
  std::deque<std::string> answers;
  // Dialogs that hold, kept so that their answers are never settled.
  std::vector<gtk::ChoiceAnswer> held;
  std::vector<gtk::PathAnswer> held_paths;
};

bool load_dialog_script(const std::string& file, DialogScript& script);

// `script` must outlive the backend.
gtk::DialogBackend scripted_dialog_backend(DialogScript* script);

}  // namespace lumivex
