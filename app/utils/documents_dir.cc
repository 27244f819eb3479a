/*
 * Resolves the documents folder through GLib, with an empty path as the sign that none is known.
 */
#include "utils/documents_dir.h"

#include <glib.h>

namespace moravin {

std::filesystem::path DocumentsDir::path() {
  if (const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); docs != nullptr && *docs != '\0') {
    return docs;
  }
  const char* home = g_get_home_dir();
  if (home == nullptr || *home == '\0') return {};
  return std::filesystem::path(home) / "Documents";
}

std::filesystem::path DocumentsDir::appFolder() {
  const std::filesystem::path docs = path();
  // Joined to an empty path, the folder name would become relative to the current directory.
  return docs.empty() ? docs : docs / kAppFolder;
}

}  // namespace moravin
