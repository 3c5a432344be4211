#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gtk/framework.h"

namespace lumivex::gtk {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogRequest {
  std::string title;
  std::string current_name;  // the suggested file name of a save dialog, made safe
  std::vector<FileFilter> filters;
};

enum class MessageKind { Message, Ask, Confirm };

struct MessageRequest {
  MessageKind kind = MessageKind::Message;
  std::string title;
  std::string message;  // shown as plain text
};

using PathAnswer = std::function<void(std::optional<std::string>)>;
using ChoiceAnswer = std::function<void(bool)>;

// Shows the dialogs; each answers once, when the user has closed its dialog. The parent window is
// lent.
struct DialogBackend {
  std::function<void(GtkWindow*, FileDialogRequest, PathAnswer)> open;
  std::function<void(GtkWindow*, FileDialogRequest, PathAnswer)> save;
  // Answers true when the user accepts (always true for a plain message).
  std::function<void(GtkWindow*, MessageRequest, ChoiceAnswer)> message;
};

// The native dialogs on GTK's file chooser and message dialogs.
DialogBackend gtk_dialog_backend();

// The dialog service "dialog" (open, save, message, ask, confirm) over a backend, with its page
// hook that routes the page's `alert` and `confirm` to it.
Service dialog_service(DialogBackend backend);

// A suggested file name as a dialog's current name: "/" and NUL, which no file name can hold,
// become "_".
std::string safe_file_name(std::string_view name);

// The dialog requests of the service's argument objects; malformed filters are left out.
FileDialogRequest open_request(const nlohmann::json& args);
FileDialogRequest save_request(const nlohmann::json& args);
MessageRequest message_request(MessageKind kind, const nlohmann::json& args);

}  // namespace lumivex::gtk
