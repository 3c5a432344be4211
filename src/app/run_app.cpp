/*
 * Starts the application in two phases. First, the application context is built from the embedded
 * page assets on a thread of its own with an 8 MiB stack, which the main thread joins before using
 * the result. Second, the GTK app builder is assembled: the same dialog backend serves both
 * start-up notices and the dialog service, and one FileCommandState is shared by the native
 * command handler and the storage hook. That state's save records need the application name, so
 * they are filled in after the context exists and before the application runs. Any start-up or run
 * failure goes through `fatal`, which writes to stderr and exits with 101.
 */
#include "app/run_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/embedded_page_assets.h"
#include "core/kept_copy.h"
#include "core/native_commands.h"
#include "gtk/fatal_log.h"
#include "gtk/window_service.h"

namespace lumivex {

namespace {

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;
constexpr int kFatalExit = 101;
constexpr const char* kRunFailure = "error while running the application: ";

// Shared with the start-up thread, which alone touches it until it is joined.
struct StartupJob {
  ContextBuilder build;
  // Optional so the thread can move the table out exactly once; it is always engaged when the job
  // is built.
  std::optional<PageAssetTable> assets;
  // Stays empty when the builder throws, which is how the caller tells a throw from a returned
  // error.
  std::optional<Result<AppContext>> context;
  std::string failure;
};

// Catches every exception here, so that none leaves the thread function; the message is carried
// back in `failure` instead.
void* startup_thread(void* data) {
  // Named by itself: a name given from outside could come only after the work began.
  pthread_setname_np(pthread_self(), "app-context");
  auto* job = static_cast<StartupJob*>(data);
  try {
    job->context.emplace(context_thread_main(job->build, std::move(*job->assets)));
    if (!job->context->ok()) job->failure = job->context->error();
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

// Flushes before exiting, so the message is written even though the process ends here.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kFatalExit);
}

}  // namespace

Result<AppContext> build_context_on_startup_thread(ContextBuilder build, PageAssetTable assets) {
  // The job lives in this frame and the thread only gets its address; the pthread_join below keeps
  // it alive for the thread's whole run.
  StartupJob job{std::move(build), std::move(assets), std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, kStartupStack);
  pthread_t thread{};
  // The thread is created only if the stack size was accepted, so either failure's status reaches
  // the fatal message, written as its strerror text and number.
  if (status == 0) status = pthread_create(&thread, &attributes, startup_thread, &job);
  pthread_attr_destroy(&attributes);
  if (status != 0) {
    fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(status)) +
          " (os error " + std::to_string(status) + ")");
  }
  pthread_join(thread, nullptr);
  // One test covers three outcomes: a throw (failure set, context empty), a returned error
  // (failure copied from it) and a missing context.
  if (!job.failure.empty() || !job.context || !job.context->ok()) {
    return Error{"the generated application context failed during its creation: " + job.failure};
  }
  return std::move(*job.context).value();
}

// Real GTK dialogs, the real context builder, and no page-loaded hook.
AppParts shipped_parts() { return AppParts{gtk::gtk_dialog_backend(), build_app_context, nullptr}; }

Result<AppContext> context_thread_main(const ContextBuilder& build, PageAssetTable assets) {
  return build(std::move(assets));
}

void run_app_with(AppParts parts) {
  gtk::AppBuilder builder = gtk::default_app_builder();
  // A refused start tells why in a plain message of the same dialogs, with no window behind it.
  builder.notice = [message = parts.dialogs.message](const std::string& title,
                                                     const std::string& text,
                                                     std::function<void()> closed) {
    // There is no window yet, so the notice has no parent; its yes/no answer is dropped, and
    // `closed` runs however it is dismissed.
    message(nullptr, gtk::MessageRequest{gtk::MessageKind::Message, title, text},
            [closed = std::move(closed)](bool) { closed(); });
  };
  builder.services.push_back(gtk::dialog_service(std::move(parts.dialogs)));
  builder.services.push_back(gtk::fs_service());
  // Shared by pointer so that the records filled in below are seen by both the command handler and
  // `storage_held`.
  auto files = std::make_shared<FileCommandState>();
  builder.command_handler = [files](CommandCall& call) {
    return handle_native_command(call, *files);
  };
  builder.setup = [] { return ok_status(); };
  builder.page_loaded = std::move(parts.page_loaded);

  Result<AppContext> context =
      build_context_on_startup_thread(std::move(parts.build_context), embedded_page_assets());
  if (!context) fatal(context.error());
  // Requires the built context for the application name, and must be set before run_application
  // starts handling commands.
  files->records = user_save_records(context.value().config.applicationName);
  // Only the copy that holds the storage settles: one refused for another's would race it.
  builder.storage_held = [files] { settle_kept_saves(files->records); };

  // Installed just before the run, so fatal logs from then on end with the same prefix and exit
  // code that a failed run gets below.
  gtk::end_fatal_logs_with(kRunFailure, kFatalExit);
  Result<int> run = gtk::run_application(std::move(builder), context.value());
  if (!run) fatal(kRunFailure + run.error());
  std::fflush(stdout);
  // Exits with the run's own code, which run_app.h gives as 0 for a closed window.
  std::exit(run.value());
}

void run_app() { run_app_with(shipped_parts()); }

}  // namespace lumivex
