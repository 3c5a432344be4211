/*
 * Registers the GTK application under an id derived from the storage folder, so starts on the same
 * data meet under one bus name. It also words the message shown when another editor holds that
 * storage. Registration first tries a unique application. If the session bus refuses, it retries
 * as a non-unique one, so the start can go on guarded only by the storage lock.
 */
#include "gtk/single_instance.h"

#include <string>

#include "core/glib_ptr.h"
#include "core/storage_lock.h"

namespace lumivex::gtk {

namespace {

// The home folder's .local/share, followed by the last component of data_folder: for
// "/srv/x/notes" this gives "$HOME/.local/share/notes". storage_application_id receives it
// alongside the real folder.
std::string default_data_folder(const std::string& data_folder) {
  GCharPtr base(g_path_get_basename(data_folder.c_str()));
  GCharPtr folder(g_build_filename(g_get_home_dir(), ".local", "share", base.get(), nullptr));
  return folder.get();
}

bool registered(GtkApplication* application, std::string* why) {
  GError* raw = nullptr;
  if (g_application_register(G_APPLICATION(application), nullptr, &raw)) return true;
  // `why` is written only on failure; a failure that leaves no GError is reported as "unknown
  // error".
  GErrorPtr error(raw);
  *why = error ? error->message : "unknown error";
  return false;
}

}  // namespace

GObjectPtr<GtkApplication> register_storage_application(const std::string& application_id,
                                                        const std::string& data_folder) {
  const std::string id =
      storage_application_id(application_id, data_folder, default_data_folder(data_folder));
  // An invalid id returns null before any GtkApplication is made; this is the only path that
  // returns null.
  if (!g_application_id_is_valid(id.c_str())) return nullptr;
  GObjectPtr<GtkApplication> application(
      gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  std::string why;
  if (registered(application.get(), &why)) return application;
  // A bus that will not give the name: the editor still starts, guarded by the lock alone.
  g_warning("cannot register %s on the session bus: %s", id.c_str(), why.c_str());
  // reset releases the refused application before the non-unique one is made under the same id.
  application.reset(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  // Even when this second registration fails, only a warning is logged and the application is
  // still returned.
  if (!registered(application.get(), &why))
    g_warning("cannot register %s: %s", id.c_str(), why.c_str());
  return application;
}

std::string storage_in_use_text(const std::string& product, const std::string& data_folder,
                                long holder) {
  // Only a positive holder is named: 4321 gives " (process 4321)", while 0 or -1 leaves the
  // process out.
  const std::string who = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
  return product + " is already open" + who + " on this user's data in " + data_folder +
         ". Only one copy may use it at a time, or the saves of one would be lost; this copy "
         "does not open. Use the window that is already open.";
}

}  // namespace lumivex::gtk
