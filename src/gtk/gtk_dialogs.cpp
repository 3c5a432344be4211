/*
 * Implements the dialog backend on GTK: a native file chooser for open and save, and a message
 * dialog for message, ask and confirm. Each dialog is shown without waiting; its answer callback
 * is stored on the dialog object under one key, owned and freed by GObject. The response handler
 * reads the result, moves the callback out, releases the dialog and only then calls the callback,
 * catching what it throws.
 */
#include <cctype>
#include <exception>
#include <memory>
#include <utility>

#include "gtk/dialog_service.h"
#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

namespace {

constexpr const char* kAnswerKey = "lumivex-answer";

template <typename Answer>
void attach_answer(gpointer dialog, Answer answer) {
  // GObject owns the answer from here and deletes it when the dialog is finalized or the key is
  // set again.
  auto owned = std::make_unique<Answer>(std::move(answer));
  g_object_set_data_full(G_OBJECT(dialog), kAnswerKey, owned.release(),
                         [](gpointer data) { delete static_cast<Answer*>(data); });
}

template <typename Answer>
Answer& attached_answer(gpointer dialog) {
  // Only valid on a dialog passed to attach_answer; the answer stays owned by the dialog.
  return *static_cast<Answer*>(g_object_get_data(G_OBJECT(dialog), kAnswerKey));
}

// Answers from a GTK signal handler, where nothing may unwind.
template <typename Body>
void settle(Body body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    g_warning("a dialog answer failed: %s", error.what());
  }
}

// GTK 3 patterns are case-sensitive: "png" becomes "*.[pP][nN][gG]".
std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    std::string name = filter.name;
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
      // An unnamed filter is named after its extensions: png and jpg give "*.png, *.jpg".
      if (filter.name.empty()) name += (name.empty() ? "*." : ", *.") + extension;
    }
    gtk_file_filter_set_name(gtk_filter, name.c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer) {
  std::optional<std::string> path;
  // Only an accepted chooser with a filename answers a path; cancelling, closing it or having no
  // local filename answers nullopt.
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr filename(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (filename) path = filename.get();
  }
  // Moved out before the unref, which may finalize the chooser and delete the stored answer with
  // it.
  PathAnswer answer = std::move(attached_answer<PathAnswer>(dialog));
  g_object_unref(dialog);  // the reference taken when the chooser was made
  settle([&] { answer(std::move(path)); });
}

void show_chooser(GtkWindow* parent, const FileDialogRequest& request, GtkFileChooserAction action,
                  PathAnswer answer) {
  const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  // A request without a title gets "Save File" or "Open File" by action.
  const std::string title = !request.title.empty() ? request.title
                            : saving               ? "Save File"
                                                   : "Open File";
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent, action, saving ? "_Save" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  add_filters(files, request.filters);
  if (saving) {
    // Overwrite confirmation and the suggested name apply only when saving; an empty name leaves
    // the chooser's own.
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (!request.current_name.empty()) {
      gtk_file_chooser_set_current_name(files, request.current_name.c_str());
    }
  }
  // Attached and connected before the chooser is shown, so its response always finds the answer.
  attach_answer(chooser, std::move(answer));
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), nullptr);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer) {
  // Only OK and Yes accept; No, Cancel and closing the dialog answer false.
  const bool accepted = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  // Moved out before the destroy, which may take the stored answer with the dialog.
  ChoiceAnswer answer = std::move(attached_answer<ChoiceAnswer>(dialog));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  settle([&] { answer(accepted); });
}

void show_message(GtkWindow* parent, const MessageRequest& request, ChoiceAnswer answer) {
  // Ask and Confirm show the question icon; only Message shows information.
  const bool question = request.kind != MessageKind::Message;
  const GtkButtonsType buttons = request.kind == MessageKind::Ask       ? GTK_BUTTONS_YES_NO
                                 : request.kind == MessageKind::Confirm ? GTK_BUTTONS_OK_CANCEL
                                                                        : GTK_BUTTONS_OK;
  // The text goes through "%s": page texts are never read as a format or as markup.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, buttons, "%s", request.message.c_str());
  // A word longer than a line (a long path) breaks inside, or the dialog grows past the screen.
  GList* labels = gtk_container_get_children(
      GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* at = labels; at != nullptr; at = at->next) {
    if (GTK_IS_LABEL(at->data))
      gtk_label_set_line_wrap_mode(GTK_LABEL(at->data), PANGO_WRAP_WORD_CHAR);
  }
  g_list_free(labels);
  // Without a title, the kind picks Confirm, Question or Message.
  const std::string title = !request.title.empty()                 ? request.title
                            : request.kind == MessageKind::Confirm ? "Confirm"
                            : request.kind == MessageKind::Ask     ? "Question"
                                                                   : "Message";
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Enter accepts, as in a browser's own alert and confirm.
  gtk_dialog_set_default_response(
      GTK_DIALOG(dialog), request.kind == MessageKind::Ask ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  attach_answer(dialog, std::move(answer));
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

DialogBackend gtk_dialog_backend() {
  DialogBackend backend;
  // Each function forwards to show_chooser or show_message with its action; the parent is passed
  // through as given.
  backend.open = [](GtkWindow* parent, FileDialogRequest request, PathAnswer answer) {
    show_chooser(parent, request, GTK_FILE_CHOOSER_ACTION_OPEN, std::move(answer));
  };
  backend.save = [](GtkWindow* parent, FileDialogRequest request, PathAnswer answer) {
    show_chooser(parent, request, GTK_FILE_CHOOSER_ACTION_SAVE, std::move(answer));
  };
  backend.message = [](GtkWindow* parent, MessageRequest request, ChoiceAnswer answer) {
    show_message(parent, request, std::move(answer));
  };
  return backend;
}

}  // namespace lumivex::gtk
