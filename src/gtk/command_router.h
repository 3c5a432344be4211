#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/native_commands.h"
#include "core/permissions.h"
#include "gtk/framework.h"

namespace lumivex::gtk {

// The only window that may send commands, and the label its grants name.
inline constexpr std::string_view kMainWindowLabel = "main";

struct CommandRouter {
  const PermissionData* permissions = nullptr;
  const std::vector<Service>* services = nullptr;
  std::function<bool(CommandCall&)> command_handler;
};

// Sends one page command where it belongs and makes sure it is answered: service commands
// ("plugin:<service>|<command>") after the permission check, bare names to the command handler.
// Nothing is admitted from another window or from a page outside the application-local origin.
void route_command(const CommandRouter& router, const CallerWindow& caller, bool local_origin,
                   CommandCall call);

// The texts a refused or unknown command is rejected with.
std::string not_allowed_text(std::string_view command);
std::string not_found_text(std::string_view command);

}  // namespace lumivex::gtk
