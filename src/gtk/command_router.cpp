/*
 * Dispatches one page command: names with the "plugin:" prefix are split into service and command,
 * checked against the permission data and looked up in the router's services. Any other name goes
 * to the command handler, but only from the main window on the local origin. Every path either
 * hands the call on or rejects it.
 */
#include "gtk/command_router.h"

#include <utility>

namespace lumivex::gtk {

namespace {

constexpr std::string_view kServicePrefix = "plugin:";

const ServiceCommand* find_service_command(const std::vector<Service>& services,
                                           std::string_view service_name,
                                           std::string_view command) {
  for (const Service& service : services) {
    if (service.name != service_name) continue;
    auto found = service.commands.find(command);
    if (found != service.commands.end()) return &found->second;
  }
  return nullptr;
}

}  // namespace

std::string not_allowed_text(std::string_view command) {
  return "command " + std::string(command) + " not allowed";
}

std::string not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

void route_command(const CommandRouter& router, const CallerWindow& caller, bool local_origin,
                   CommandCall call) {
  // A copy, since `call` is moved into the service command below while `key` and the views into it
  // still name the command in rejections.
  const std::string key = call.command;
  if (key.starts_with(kServicePrefix)) {
    const std::string_view rest = std::string_view(key).substr(kServicePrefix.size());
    const auto bar = rest.find('|');
    if (router.permissions == nullptr || !local_origin ||
        !is_command_allowed(*router.permissions, key, caller.label, local_origin)) {
      call.reject(not_allowed_text(key));
      return;
    }
    // For "plugin:dialog|open" the rest "dialog|open" splits at the bar into service "dialog" and
    // command "open"; a name with no bar is not found, even once permitted.
    const ServiceCommand* command =
        bar == std::string_view::npos || router.services == nullptr
            ? nullptr
            : find_service_command(*router.services, rest.substr(0, bar), rest.substr(bar + 1));
    if (command == nullptr) {
      call.reject(not_found_text(key));
      return;
    }
    (*command)(caller, std::move(call));
    return;
  }
  // The file commands need no grant, but only the main window's own page may use them.
  if (!local_origin || caller.label != kMainWindowLabel) {
    call.reject(not_allowed_text(key));
    return;
  }
  // An empty handler, or one that answers false, leaves the call to be rejected here as not found.
  if (!router.command_handler || !router.command_handler(call)) call.reject(not_found_text(key));
}

}  // namespace lumivex::gtk
