/*
 * Builds the command services the router exposes: "window" with one command, set_title, and "fs"
 * with none. In set_title, every path ends in exactly one reject or resolve on the CommandCall.
 */
#include "gtk/window_service.h"

#include <string>
#include <utility>

namespace lumivex::gtk {

namespace {

void set_title(const CallerWindow& caller, CommandCall call) {
  const nlohmann::json& args = call.args;
  if (!args.is_object() || !args.contains("value") || !args["value"].is_string()) {
    call.reject("invalid args `value` for command `set_title`: expected a string");
    return;
  }
  std::string label = caller.label;
  // The label is optional and defaults to the caller's own.
  if (args.contains("label")) {
    if (!args["label"].is_string()) {
      call.reject("invalid args `label` for command `set_title`: expected a string");
      return;
    }
    label = args["label"].get<std::string>();
  }
  // Only the caller's own window can be retitled. A caller "main" sending label "other" gets
  // "window not found: other", and so does any caller without a window.
  if (label != caller.label || caller.window == nullptr) {
    call.reject("window not found: " + label);
    return;
  }
  const std::string title = args["value"].get<std::string>();
  gtk_window_set_title(caller.window, title.c_str());
  call.resolve(nullptr);
}

}  // namespace

Service window_service() {
  Service service;
  service.name = "window";
  service.commands.emplace("set_title", set_title);
  return service;
}

Service fs_service() {
  Service service;
  service.name = "fs";
  return service;
}

}  // namespace lumivex::gtk
