/*
 * Turns the page's argument objects into dialog requests and builds the "dialog" service over a
 * DialogBackend. Each command moves its call into a shared pointer, hands the backend a request
 * and a callback, and answers the call only when that callback runs, so the page's promise stays
 * open while the dialog does. File dialogs answer a path's page text or null; message dialogs
 * answer null or the user's choice.
 */
#include "gtk/dialog_service.h"

#include <memory>
#include <utility>

#include "core/file_names.h"

namespace lumivex::gtk {

namespace {

// Runs before the page's scripts. `alert` returns at once while its dialog stays open; `confirm`
// answers a promise of the user's choice. Messages are shown in their text form.
constexpr std::string_view kPageHook = R"js((() => {
  const call = (cmd, args, options) => window.__lumivexBridge.invoke(cmd, args, options);
  const text = (value) => (value === undefined ? '' : String(value));
  window.alert = (message) => {
    call('plugin:dialog|message', { message: text(message) }).catch(() => {});
  };
  window.confirm = async (message) =>
    (await call('plugin:dialog|confirm', { message: text(message) }).catch(() => false)) === true;
})();
)js";

// Empty for a non-object, a missing key or a value that is not a string, so every malformed field
// reads as unset.
std::string text_field(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
  return object[key].get<std::string>();
}

std::vector<FileFilter> filters_of(const nlohmann::json& options) {
  std::vector<FileFilter> filters;
  if (!options.is_object() || !options.contains("filters") || !options["filters"].is_array()) {
    return filters;
  }
  // Entries without an extensions array are skipped, non-string and empty extensions are dropped,
  // and a filter left with none is dropped: {"name":"Images","extensions":["png","",3]} gives
  // Images with only "png".
  for (const nlohmann::json& entry : options["filters"]) {
    if (!entry.is_object() || !entry.contains("extensions") || !entry["extensions"].is_array()) {
      continue;
    }
    FileFilter filter{text_field(entry, "name"), {}};
    for (const nlohmann::json& extension : entry["extensions"]) {
      if (extension.is_string() && !extension.get<std::string>().empty()) {
        filter.extensions.push_back(extension.get<std::string>());
      }
    }
    if (!filter.extensions.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

const nlohmann::json& options_of(const nlohmann::json& args) {
  // Static so the returned reference stays valid after the call; every lookup on it finds nothing.
  static const nlohmann::json kNone = nlohmann::json::object();
  if (args.is_object() && args.contains("options") && args["options"].is_object()) {
    return args["options"];
  }
  return kNone;
}

// A shared pointer lets the answer callback, which std::function needs to be copyable, reach the
// call without copying it.
std::shared_ptr<CommandCall> shared(CommandCall call) {
  return std::make_shared<CommandCall>(std::move(call));
}

// The dialogs answer file-system paths; the page gets the text form that converts back exactly.
void answer_path(const std::shared_ptr<CommandCall>& call, std::optional<std::string> path) {
  if (path) {
    call->resolve(page_text_of_path(*path));
  } else {
    // A dialog closed without a path answers null.
    call->resolve(nullptr);
  }
}

ServiceCommand file_command(std::function<void(GtkWindow*, FileDialogRequest, PathAnswer)> show,
                            FileDialogRequest (*request)(const nlohmann::json&)) {
  return [show = std::move(show), request](const CallerWindow& caller, CommandCall call) {
    auto pending = shared(std::move(call));
    show(caller.window, request(pending->args),
         [pending](std::optional<std::string> path) { answer_path(pending, std::move(path)); });
  };
}

ServiceCommand message_command(std::function<void(GtkWindow*, MessageRequest, ChoiceAnswer)> show,
                               MessageKind kind) {
  return [show = std::move(show), kind](const CallerWindow& caller, CommandCall call) {
    auto pending = shared(std::move(call));
    show(caller.window, message_request(kind, pending->args), [pending, kind](bool accepted) {
      // A plain message answers null whatever the user pressed; ask and confirm answer the
      // boolean.
      if (kind == MessageKind::Message) {
        pending->resolve(nullptr);
      } else {
        pending->resolve(accepted);
      }
    });
  };
}

}  // namespace

std::string safe_file_name(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    // Only these two characters change: "a/b" becomes "a_b"; an empty name stays empty.
    if (c == '/' || c == '\0') c = '_';
  }
  return safe;
}

FileDialogRequest open_request(const nlohmann::json& args) {
  const nlohmann::json& options = options_of(args);
  // An open dialog never gets a current name.
  return {text_field(options, "title"), {}, filters_of(options)};
}

FileDialogRequest save_request(const nlohmann::json& args) {
  const nlohmann::json& options = options_of(args);
  // A suggested "docs/notes.txt" becomes the single name "docs_notes.txt", not a folder and a
  // name.
  return {text_field(options, "title"), safe_file_name(text_field(options, "defaultPath")),
          filters_of(options)};
}

MessageRequest message_request(MessageKind kind, const nlohmann::json& args) {
  MessageRequest request{kind, text_field(args, "title"), {}};
  // A missing message stays empty; a non-string one is shown as its JSON text, 42 as "42", with
  // bytes that are not UTF-8 replaced rather than thrown on.
  if (args.is_object() && args.contains("message")) {
    const nlohmann::json& message = args["message"];
    request.message = message.is_string()
                          ? message.get<std::string>()
                          : message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return request;
}

Service dialog_service(DialogBackend backend) {
  Service service;
  service.name = "dialog";
  service.page_hook = std::string(kPageHook);
  service.commands.emplace("open", file_command(backend.open, open_request));
  service.commands.emplace("save", file_command(backend.save, save_request));
  // Message, ask and confirm share the backend's one message function and differ only in the kind
  // given to it.
  service.commands.emplace("message", message_command(backend.message, MessageKind::Message));
  service.commands.emplace("ask", message_command(backend.message, MessageKind::Ask));
  service.commands.emplace("confirm", message_command(backend.message, MessageKind::Confirm));
  return service;
}

}  // namespace lumivex::gtk
