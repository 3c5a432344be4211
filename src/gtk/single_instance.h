#pragma once

#include <gtk/gtk.h>

#include <string>

#include "gtk/glib_ptr.h"

namespace lumivex::gtk {

// The application registered under the storage's own id (see `storage_application_id`). With a
// session bus, the first start on a storage owns that name and a later one finds itself remote;
// without one, or when the bus refuses the name, every start is its own first one and only the
// storage lock tells them apart. Null only for an id that is not a valid application id.
GObjectPtr<GtkApplication> register_storage_application(const std::string& application_id,
                                                        const std::string& data_folder);

// What a start refused because another editor holds `data_folder` says, on the standard error
// output and in its dialog. `holder` is that editor's process id, or -1.
std::string storage_in_use_text(const std::string& product, const std::string& data_folder,
                                long holder);

}  // namespace lumivex::gtk
