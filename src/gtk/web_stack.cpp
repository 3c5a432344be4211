/*
 * Builds the web view and what it runs on, each piece before the one that needs it. First comes a
 * data manager on the user's data and cache folders. Next a sandboxed context with the local
 * scheme registered, then a content manager carrying the user scripts and the message bridge. Last
 * comes the view, made on both. A decide-policy handler keeps every navigation on the local
 * origin, and the finished view is lent to the bridge.
 */
#include "gtk/web_stack.h"

#include "core/user_folders.h"
#include "gtk/app_window.h"
#include "gtk/page_origin.h"
#include "gtk/page_scheme.h"

namespace lumivex::gtk {

namespace {

// The view never leaves the application-local origin: links elsewhere, dropped files (which
// WebKit would open as file addresses) and new windows are refused, not opened.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // New-window requests are refused whatever their target.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Returning FALSE leaves responses and other decision types to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request with no address counts as leaving the origin. An address with another origin, such
  // as one using https or file, is ignored; only one under the local origin proceeds.
  if (target == nullptr || !is_local_address(target)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

WebStack create_web_stack(const AppContext& context, const std::vector<std::string>& user_scripts,
                          MessageBridge* bridge) {
  WebStack stack;
  const std::string& application = context.config.applicationName;
  const std::string data_dir = user_data_folder(application);
  const std::string cache_dir = user_cache_folder(application);
  // These are the same folders check_user_folders made and checked, so its refusals cover these
  // paths.
  stack.data_manager.reset(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  stack.context.reset(webkit_web_context_new_with_website_data_manager(stack.data_manager.get()));
  // Must be set before the first web process starts.
  webkit_web_context_set_sandbox_enabled(stack.context.get(), TRUE);
  register_page_scheme(stack.context.get(), &context.assets, bridge);

  stack.content.reset(webkit_user_content_manager_new());
  for (const std::string& source : user_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(stack.content.get(), script);
    // The content manager keeps its own reference to the script, so this one is dropped once the
    // script is added.
    webkit_user_script_unref(script);
  }
  install_message_bridge(stack.content.get(), bridge);

  // g_object_new returns a floating reference for a widget; ref_sink makes it a full one owned by
  // stack.view, separate from the one the window takes.
  stack.view.reset(WEBKIT_WEB_VIEW(
      g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", stack.context.get(),
                                     "user-content-manager", stack.content.get(), nullptr))));
  WebKitSettings* settings = webkit_web_view_get_settings(stack.view.get());
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_web_view_set_background_color(stack.view.get(), &kPageBackground);
  g_signal_connect(stack.view.get(), "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // The bridge's view stays null until this point, and the bridge only borrows it, never owning
  // it.
  bridge->web_view = stack.view.get();
  return stack;
}

}  // namespace lumivex::gtk
