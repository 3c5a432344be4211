#pragma once

// What the tests of killed saves and their records do through the file commands, and as whom.

#include <grp.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "child_answer.h"
#include "core/native_commands.h"
#include "temp_dir.h"

namespace lumivex {

// The users the tests play: one whose files are saved, and one who would take them over.
inline constexpr uid_t kVictim = 12345;
inline constexpr uid_t kAttacker = 23456;

inline void save_text(const std::string& path, const std::string& content,
                      const SaveRecords& records) {
  CommandCall c{"save_text_file",
                {{"path", path}, {"content", content}},
                [](nlohmann::json) {},
                [](std::string) {}};
  FileCommandState state = file_commands(records);
  handle_native_command(c, state);
}

// The text a read answers, or its error in brackets.
inline std::string read_text(const std::string& path, const SaveRecords& records) {
  std::optional<std::string> answer;
  CommandCall c{
      "read_text_file",
      {{"path", path}},
      [&](nlohmann::json v) { answer = v.is_string() ? v.get<std::string>() : "(not text)"; },
      [&](std::string e) { answer = "(" + e + ")"; }};
  FileCommandState state = file_commands(records);
  handle_native_command(c, state);
  return answer.value_or("(no answer)");
}

// Runs `body` in a child as `uid`; "skipped" where this process cannot become another user.
inline std::optional<std::string> as_user(uid_t uid, const std::function<std::string()>& body) {
  return answer_of_child([&]() -> std::string {
    if (::geteuid() != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
      return "skipped";
    }
    return body();
  });
}

}  // namespace lumivex
