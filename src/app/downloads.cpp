#include "app/downloads.h"

namespace mirl {
namespace {

bool path_exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir) dir = g_get_home_dir();
  g_mkdir_with_parents(dir, 0700);
  const std::string path = unused_download_path(dir, suggested ? suggested : "", path_exists);
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // The free name chosen above may be taken meanwhile: fail rather than overwrite.
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

std::string unused_download_path(const std::string& dir, const std::string& suggested,
                                 bool (*exists)(const std::string& path)) {
  // Only the last component: a suggested name never picks the folder.
  g_autofree char* base = g_path_get_basename(suggested.empty() ? "fichier" : suggested.c_str());
  std::string name = base;
  std::string stem = name;
  std::string ext;
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  std::string path = dir + "/" + name;
  for (int i = 2; exists(path) && i < 10000; ++i) path = dir + "/" + stem + " (" + std::to_string(i) + ")" + ext;
  return path;
}

void install_download_destination(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace mirl
