#include "copy_chooser.h"

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include <dirent.h>

#include "base/files.h"

namespace mirl {
namespace {

// Owned by the picker's signal closure: freed with the picker, and a picker
// that goes without answering counts as cancelled, so the page always hears back.
struct PickRequest {
  std::function<void(PickedFolder)> done;

  void answer(PickedFolder picked) {
    if (auto once = std::exchange(done, nullptr)) once(std::move(picked));
  }
  ~PickRequest() { answer({true, std::nullopt}); }
};

void on_picker_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<PickRequest*>(data);
  // The picker's creation reference ends with its one answer.
  g_autoptr(GtkFileChooserNative) picker = GTK_FILE_CHOOSER_NATIVE(dialog);
  PickedFolder picked;
  picked.cancelled = response != GTK_RESPONSE_ACCEPT;
  if (!picked.cancelled) {
    g_autoptr(GFile) file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    // A location without a local path (a remote address) cannot be granted.
    g_autofree char* path = file ? g_file_get_path(file) : nullptr;
    if (path) picked.path = path;
  }
  request->answer(std::move(picked));
}

}  // namespace

void pick_copy_folder(GtkWindow* parent, std::function<void(PickedFolder)> done) {
  // The host does not know the page's language; the picker speaks French, the default one.
  GtkFileChooserNative* picker = gtk_file_chooser_native_new(
      "Choisir un dossier pour les copies", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(picker), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(picker), TRUE);
  g_signal_connect_data(picker, "response", G_CALLBACK(on_picker_response), new PickRequest{std::move(done)},
                        [](gpointer r, GClosure*) { delete static_cast<PickRequest*>(r); }, G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(picker));
}

Outcome<CopyFolder> grant_picked_folder(CopyStore& store, const std::string& picked) {
  using R = Outcome<CopyFolder>;
  auto canonical = canonical_path(picked);
  if (!canonical) return R::fail(copy_code::kPermission);
  UniqueFd dir = open_directory_nofollow(*canonical);
  if (!dir.valid()) return R::fail(copy_code::kPermission);

  // Counting stops at the limit: a huge folder costs no more than a full one.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(dir.get()), ::closedir);
  if (!listing) return R::fail(copy_code::kPermission);
  dir.release();  // now owned by `listing`
  std::size_t entries = 0;
  errno = 0;
  while (entries < kMaxCopyFolderEntries) {
    struct dirent* e = ::readdir(listing.get());
    if (!e) break;
    std::string_view n = e->d_name;
    if (n != "." && n != "..") ++entries;
  }
  bool listed = errno == 0;
  listing.reset();
  if (!listed || entries >= kMaxCopyFolderEntries) return R::fail(copy_code::kPermission);

  auto id = store.create_grant(*canonical);
  if (!id) return R::fail(copy_code::kPermission);
  return R::ok({std::move(*id.value), copy_folder_display_name(*canonical)});
}

std::string copy_folder_display_name(const std::string& canonical) {
  std::size_t slash = canonical.find_last_of('/');
  std::string last = slash == std::string::npos ? canonical : canonical.substr(slash + 1);
  if (last.empty()) return "Mirl";
  g_autofree char* valid = g_utf8_make_valid(last.data(), static_cast<gssize>(last.size()));
  std::string name(valid);
  if (g_utf8_strlen(name.c_str(), -1) > 256) {
    const char* cut = g_utf8_offset_to_pointer(name.c_str(), 256);
    name.resize(static_cast<std::size_t>(cut - name.c_str()));
  }
  return name;
}

}  // namespace mirl
