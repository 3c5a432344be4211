// Turns shell-config/app.json and shell-config/capability.json into the configuration records
// and the capability of the program, failing the build on anything missing, unknown or
// malformed.
//
// usage: lumivex-gen-shell-config <shell-config folder> <project root> <output .cpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/cpp_literal.h"
#include "tools/write_if_changed.h"

namespace {

using lumivex::tools::cpp_bytes;
using lumivex::tools::cpp_string;
using nlohmann::json;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every key of `object` must be one of `known` and every one of `known` present.
void require_exactly(const json& object, const std::vector<std::string>& known,
                     const std::string& where) {
  if (!object.is_object()) throw std::runtime_error(where + " must be an object");
  std::set<std::string> allowed(known.begin(), known.end());
  for (const auto& item : object.items()) {
    if (!allowed.count(item.key())) throw std::runtime_error(where + ": unknown key " + item.key());
  }
  for (const std::string& key : known) {
    if (!object.contains(key)) throw std::runtime_error(where + ": missing key " + key);
  }
}

std::string text(const json& value, const std::string& where) {
  if (!value.is_string()) throw std::runtime_error(where + " must be a string");
  return cpp_string(value.get<std::string>());
}

std::string optional_text(const json& value, const std::string& where) {
  if (value.is_null()) return "std::nullopt";
  return "std::string(" + text(value, where) + ")";
}

std::string text_list(const json& value, const std::string& where) {
  if (!value.is_array()) throw std::runtime_error(where + " must be an array");
  std::string out = "{";
  for (const json& item : value) out += text(item, where) + ", ";
  return out + "}";
}

std::string boolean(const json& value, const std::string& where) {
  if (!value.is_boolean()) throw std::runtime_error(where + " must be true or false");
  return value.get<bool>() ? "true" : "false";
}

const std::vector<std::string> kWindowTexts = {"label", "url", "title"};
const std::vector<std::string> kWindowNumbers = {"width", "height"};
const std::vector<std::string> kWindowFlags = {"create",
                                               "center",
                                               "resizable",
                                               "maximizable",
                                               "minimizable",
                                               "closable",
                                               "decorations",
                                               "visible",
                                               "focus",
                                               "focusable",
                                               "shadow",
                                               "dragDropEnabled",
                                               "fullscreen",
                                               "maximized",
                                               "transparent",
                                               "alwaysOnTop",
                                               "alwaysOnBottom",
                                               "skipTaskbar",
                                               "zoomHotkeysEnabled",
                                               "incognito",
                                               "useHttpsScheme"};

std::string window_record(const json& window) {
  std::vector<std::string> keys = kWindowTexts;
  keys.insert(keys.end(), kWindowNumbers.begin(), kWindowNumbers.end());
  keys.insert(keys.end(), kWindowFlags.begin(), kWindowFlags.end());
  require_exactly(window, keys, "window");
  std::ostringstream out;
  out << "  {\n    lumivex::WindowConfig w;\n";
  for (const auto& key : kWindowTexts)
    out << "    w." << key << " = " << text(window[key], key) << ";\n";
  for (const auto& key : kWindowNumbers) {
    if (!window[key].is_number() || window[key].get<double>() <= 0) {
      throw std::runtime_error("window " + key + " must be a positive number");
    }
    out << "    w." << key << " = " << window[key].get<double>() << ";\n";
  }
  for (const auto& key : kWindowFlags)
    out << "    w." << key << " = " << boolean(window[key], key) << ";\n";
  out << "    c.windowList.push_back(std::move(w));\n  }\n";
  return out.str();
}

std::string security_settings(const json& s) {
  require_exactly(s,
                  {"contentPolicy", "developmentContentPolicy", "lockPrototypes", "responseHeaders",
                   "hostApiGlobal", "isolationEnabled", "fileAssetAccess"},
                  "securitySettings");
  require_exactly(s["fileAssetAccess"], {"enabled", "scope"}, "fileAssetAccess");
  std::ostringstream out;
  out << "  c.securitySettings.contentPolicy = "
      << optional_text(s["contentPolicy"], "contentPolicy") << ";\n"
      << "  c.securitySettings.developmentContentPolicy = "
      << optional_text(s["developmentContentPolicy"], "developmentContentPolicy") << ";\n"
      << "  c.securitySettings.lockPrototypes = " << boolean(s["lockPrototypes"], "lockPrototypes")
      << ";\n"
      << "  c.securitySettings.hostApiGlobal = " << boolean(s["hostApiGlobal"], "hostApiGlobal")
      << ";\n"
      << "  c.securitySettings.isolationEnabled = "
      << boolean(s["isolationEnabled"], "isolationEnabled") << ";\n"
      << "  c.securitySettings.fileAssetAccess.enabled = "
      << boolean(s["fileAssetAccess"]["enabled"], "fileAssetAccess.enabled") << ";\n"
      << "  c.securitySettings.fileAssetAccess.scope = "
      << text_list(s["fileAssetAccess"]["scope"], "fileAssetAccess.scope") << ";\n";
  if (!s["responseHeaders"].is_object())
    throw std::runtime_error("responseHeaders must be an object");
  for (const auto& header : s["responseHeaders"].items()) {
    out << "  c.securitySettings.responseHeaders.emplace_back(" << cpp_string(header.key()) << ", "
        << text(header.value(), "responseHeaders") << ");\n";
  }
  return out.str();
}

std::string bundle_settings(const json& b) {
  const std::vector<std::string> texts = {"publisher", "copyright",        "license",
                                          "category",  "shortDescription", "longDescription"};
  std::vector<std::string> keys = texts;
  keys.push_back("resources");
  keys.push_back("fileAssociations");
  require_exactly(b, keys, "bundleSettings");
  std::ostringstream out;
  for (const auto& key : texts)
    out << "  c.bundleSettings." << key << " = " << optional_text(b[key], key) << ";\n";
  out << "  c.bundleSettings.resources = " << text_list(b["resources"], "resources") << ";\n"
      << "  c.bundleSettings.fileAssociations = "
      << text_list(b["fileAssociations"], "fileAssociations") << ";\n";
  return out.str();
}

std::string app_configuration(const json& app, const std::string& root) {
  require_exactly(app,
                  {"applicationName", "applicationVersion", "applicationId", "windowList",
                   "developmentAddress", "builtPageFolder", "iconFiles", "windowIcon",
                   "securitySettings", "bundleSettings", "serviceSettings", "package"},
                  "app.json");
  if (!app["windowList"].is_array() || app["windowList"].size() != 1) {
    throw std::runtime_error("windowList must hold exactly one window");
  }
  for (const json& icon : app["iconFiles"]) {
    read_file(root + "/" + icon.get<std::string>());  // must exist
  }
  if (!app["serviceSettings"].is_object())
    throw std::runtime_error("serviceSettings must be an object");

  std::ostringstream out;
  out << "lumivex::AppConfiguration lumivex::generated_app_configuration() {\n"
      << "  lumivex::AppConfiguration c;\n"
      << "  c.applicationName = " << text(app["applicationName"], "applicationName") << ";\n"
      << "  c.applicationVersion = " << text(app["applicationVersion"], "applicationVersion")
      << ";\n"
      << "  c.applicationId = " << text(app["applicationId"], "applicationId") << ";\n";
  out << window_record(app["windowList"][0]);
  out << "  c.developmentAddress = " << text(app["developmentAddress"], "developmentAddress")
      << ";\n"
      << "  c.builtPageFolder = " << text(app["builtPageFolder"], "builtPageFolder") << ";\n"
      << "  c.iconFiles = " << text_list(app["iconFiles"], "iconFiles") << ";\n";
  out << security_settings(app["securitySettings"]);
  out << bundle_settings(app["bundleSettings"]);
  for (const auto& item : app["serviceSettings"].items()) {
    out << "  c.serviceSettings.emplace(" << cpp_string(item.key()) << ", "
        << cpp_string(item.value().dump()) << ");\n";
  }
  out << "  return c;\n}\n\n";

  const json& package = app["package"];
  require_exactly(package, {"packageAuthors", "packageDescription", "moduleName"}, "package");
  out << "lumivex::PackageTexts lumivex::generated_package_texts() {\n"
      << "  return {" << text(package["packageAuthors"], "packageAuthors") << ", "
      << text(package["packageDescription"], "packageDescription") << ", "
      << text(package["moduleName"], "moduleName") << "};\n}\n\n";

  std::string icon = read_file(root + "/" + app["windowIcon"].get<std::string>());
  if (icon.size() != 16 * 16 * 4)
    throw std::runtime_error("windowIcon must hold 16x16 RGBA pixels");
  std::span<const std::uint8_t> pixels(reinterpret_cast<const std::uint8_t*>(icon.data()),
                                       icon.size());
  out << "namespace {\nconstexpr std::uint8_t kWindowIcon[] = {\n"
      << cpp_bytes(pixels) << "};\n}\n\n"
      << "lumivex::WindowIcon lumivex::generated_window_icon() {\n"
      << "  return {16, 16, std::span<const std::uint8_t>(kWindowIcon)};\n}\n\n";
  return out.str();
}

std::string capability(const json& cap) {
  require_exactly(cap, {"identifier", "description", "windows", "local", "grants", "scopes"},
                  "capability.json");
  std::ostringstream out;
  out << "lumivex::Capability lumivex::generated_capability() {\n"
      << "  lumivex::Capability cap;\n"
      << "  cap.identifier = " << text(cap["identifier"], "identifier") << ";\n"
      << "  cap.windows = " << text_list(cap["windows"], "windows") << ";\n"
      << "  cap.localOnly = " << boolean(cap["local"], "local") << ";\n";
  if (!cap["grants"].is_array()) throw std::runtime_error("grants must be an array");
  for (const json& grant : cap["grants"]) {
    require_exactly(grant, {"set", "service", "commands"}, "grant");
    if (grant["commands"].empty()) throw std::runtime_error("grant set without commands");
    out << "  cap.grants.push_back({" << text(grant["service"], "service") << ", "
        << text_list(grant["commands"], "commands") << "});\n";
  }
  if (!cap["scopes"].is_object()) throw std::runtime_error("scopes must be an object");
  for (const auto& scope : cap["scopes"].items()) {
    require_exactly(scope.value(), {"allow", "deny"}, "scope " + scope.key());
    out << "  cap.scopes[" << cpp_string(scope.key()) << "] = {"
        << text_list(scope.value()["allow"], "allow") << ", "
        << text_list(scope.value()["deny"], "deny") << "};\n";
  }
  out << "  return cap;\n}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " <shell-config folder> <project root> <output .cpp>\n";
    return 2;
  }
  try {
    const std::string config_dir = argv[1];
    const std::string root = argv[2];
    json app = json::parse(read_file(config_dir + "/app.json"));
    json cap = json::parse(read_file(config_dir + "/capability.json"));
    std::ostringstream out;
    out << "// Generated from shell-config/ by lumivex-gen-shell-config. Do not edit.\n"
        << "#include <optional>\n#include <string>\n#include <utility>\n\n"
        << "#include \"core/app_config.h\"\n#include \"core/permissions.h\"\n\n"
        << app_configuration(app, root) << capability(cap);
    lumivex::tools::write_if_changed(argv[3], out.str());
  } catch (const std::exception& e) {
    std::cerr << "shell-config: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
