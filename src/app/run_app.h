#pragma once

#include <functional>

#include "core/app_context.h"
#include "core/page_assets.h"
#include "core/result.h"
#include "gtk/dialog_service.h"
#include "gtk/framework.h"

namespace lumivex {

using ContextBuilder = std::function<Result<AppContext>(PageAssetTable)>;

// What the run function puts together; the shipped program uses `shipped_parts` only.
struct AppParts {
  gtk::DialogBackend dialogs;
  ContextBuilder build_context;
  gtk::PageLoadedHook page_loaded;
};

AppParts shipped_parts();

// Body of the start-up thread: builds the application context around the page assets.
Result<AppContext> context_thread_main(const ContextBuilder& build, PageAssetTable assets);

// Steps 7 and 8 of the start: builds the context on a thread of its own, "app-context" with an
// 8 MiB stack, and waits for it. A thread that cannot be created is fatal (exit code 101).
Result<AppContext> build_context_on_startup_thread(ContextBuilder build, PageAssetTable assets);

// Starts the program and ends the process when its window is closed (exit code 0), or after a
// fatal start-up or run failure written to the standard error output (exit code 101).
[[noreturn]] void run_app();
[[noreturn]] void run_app_with(AppParts parts);

}  // namespace lumivex
