/*
 * Tests the dialog service: safe_file_name, how save, open and message requests are read from call
 * arguments, and what each command answers. fixed_backend answers every dialog at once, so
 * answer_of can call a command and read its answer before returning. Both the file commands and
 * the message commands run through these two helpers.
 */
#include "gtk/dialog_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumivex::gtk {
namespace {

using nlohmann::json;

// Only slash and NUL change, each to one underscore. Dots stay, so ../../etc/passwd becomes one
// plain name. Multibyte text and the empty name pass through unchanged. The length 7 keeps the
// embedded NUL that a plain literal would cut off.
TEST(SafeFileName, SlashesAndNulBecomeUnderscores) {
  const std::pair<std::string, std::string> cases[] = {
      {"arcanix_Ring_512px_alpha.png", "arcanix_Ring_512px_alpha.png"},
      {"arcanix_a/b.json", "arcanix_a_b.json"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {std::string("x\0y.glb", 7), "x_y.glb"},
      {"新規アルカニクス.json", "新規アルカニクス.json"},
      {"", ""},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(safe_file_name(name), safe) << name;
}

// A filter without extensions, or with a non-string or empty one, is dropped whole. A filter
// without a name is kept. defaultPath becomes the safe name a_b.png.
TEST(DialogRequests, SaveOptionsGiveTheSafeCurrentNameAndTheWellFormedFilters) {
  const FileDialogRequest request = save_request(json::parse(R"({"options":{
      "defaultPath":"a/b.png",
      "filters":[{"name":"PNG","extensions":["png"]},{"name":"bad"},{"name":"x","extensions":[3,""]},
                 {"extensions":["glb","gltf"]}]}})"));
  EXPECT_EQ(request.current_name, "a_b.png");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].name, "PNG");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"png"});
  EXPECT_EQ(request.filters[1].extensions, (std::vector<std::string>{"glb", "gltf"}));
}

// Each wrong shape gives an empty request rather than an error, for open_request as well as
// save_request.
TEST(DialogRequests, MissingOrMistypedOptionsGiveAnEmptyRequest) {
  for (const char* args : {"{}", "null", R"({"options":3})", R"({"options":{"filters":"png"}})",
                           R"({"options":{"defaultPath":7}})"}) {
    const FileDialogRequest request = save_request(json::parse(args));
    EXPECT_EQ(request.current_name, "") << args;
    EXPECT_TRUE(request.filters.empty()) << args;
    EXPECT_TRUE(open_request(json::parse(args)).filters.empty()) << args;
  }
}

// A string message is kept verbatim, markup and %s included. Any other value shows as its JSON
// text, and a missing one as empty.
TEST(DialogRequests, MessagesKeepTheirTextAndShowOtherValuesAsJson) {
  EXPECT_EQ(
      message_request(MessageKind::Message, json::parse(R"({"message":"%s <b>x</b>"})")).message,
      "%s <b>x</b>");
  EXPECT_EQ(message_request(MessageKind::Confirm, json::parse(R"({"message":42})")).message, "42");
  EXPECT_EQ(message_request(MessageKind::Ask, json::parse("{}")).message, "");
}

// A backend that answers every dialog at once with fixed answers.
DialogBackend fixed_backend(std::optional<std::string> path, bool choice) {
  DialogBackend backend;
  backend.open = [path](GtkWindow*, FileDialogRequest, PathAnswer answer) { answer(path); };
  // Save reuses the open lambda, so both answer with the same path.
  backend.save = backend.open;
  backend.message = [choice](GtkWindow*, MessageRequest, ChoiceAnswer answer) { answer(choice); };
  return backend;
}

// The "unanswered" start shows a command that never answered. A rejection becomes "error " plus
// its text.
json answer_of(const Service& service, const std::string& command, json args) {
  json answer = "unanswered";
  service.commands.at(command)(
      CallerWindow{"main", nullptr},
      CommandCall{command, std::move(args), [&answer](json value) { answer = std::move(value); },
                  [&answer](std::string error) { answer = "error " + error; }});
  return answer;
}

// The lone byte 0xE9 is not UTF-8, so the path comes back as a file URI with percent escapes, the
// space as %20.
TEST(DialogService, PathsThatAreNotUtf8ReachThePageAsTheirFileAddress) {
  const Service dialogs = dialog_service(fixed_backend("/home/u/caf\xe9/a b.png", true));
  EXPECT_EQ(answer_of(dialogs, "save", json::object()), "file:///home/u/caf%E9/a%20b.png");
  EXPECT_EQ(answer_of(dialogs, "open", json::object()), "file:///home/u/caf%E9/a%20b.png");
}

// A message answers null whatever the choice. A cancelled file dialog answers null and a cancelled
// confirm answers false.
TEST(DialogService, AnswersPathsChoicesAndNullForAPlainMessage) {
  const Service chosen = dialog_service(fixed_backend("/home/u/a.png", true));
  EXPECT_EQ(chosen.name, "dialog");
  EXPECT_EQ(answer_of(chosen, "save", json::object()), "/home/u/a.png");
  EXPECT_EQ(answer_of(chosen, "open", json::object()), "/home/u/a.png");
  EXPECT_EQ(answer_of(chosen, "confirm", {{"message", "?"}}), true);
  EXPECT_EQ(answer_of(chosen, "ask", {{"message", "?"}}), true);
  EXPECT_EQ(answer_of(chosen, "message", {{"message", "!"}}), nullptr);

  const Service cancelled = dialog_service(fixed_backend(std::nullopt, false));
  EXPECT_EQ(answer_of(cancelled, "save", json::object()), nullptr);
  EXPECT_EQ(answer_of(cancelled, "open", json::object()), nullptr);
  EXPECT_EQ(answer_of(cancelled, "confirm", {{"message", "?"}}), false);
}

TEST(DialogService, ItsPageHookReplacesAlertAndConfirm) {
  const Service service = dialog_service(fixed_backend(std::nullopt, false));
  EXPECT_NE(service.page_hook.find("window.alert ="), std::string::npos);
  EXPECT_NE(service.page_hook.find("window.confirm = async"), std::string::npos);
}

}  // namespace
}  // namespace lumivex::gtk
