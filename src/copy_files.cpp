#include "copy_files.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

namespace mirl {

namespace {

constexpr std::size_t kWritePiece = 1048576;  // the cancel flag is polled between pieces
constexpr std::size_t kReadPiece = 65536;

CommandResult fail(std::string_view code) { return CommandResult::error(std::string(code)); }

// ---- blocking pool -------------------------------------------------------

void run_pool_job(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
  (*job)();
}

GThreadPool* blocking_pool() {
  static GThreadPool* pool = [] {
    // A few threads are plenty: only one write runs at a time, the rest are
    // short grant look-ups.
    return g_thread_pool_new(run_pool_job, nullptr, 4, FALSE, nullptr);
  }();
  return pool;
}

// Runs `job` on the blocking pool and replies with its result (`on_throw`
// if it throws). Answers false, without replying, when the pool refuses it.
[[nodiscard]] bool run_blocking(std::function<CommandResult()> job, Reply reply, std::string_view on_throw) {
  auto* task = new std::function<void()>([job = std::move(job), reply = std::move(reply), on_throw] {
    CommandResult result;
    try {
      result = job();
    } catch (...) {
      result = fail(on_throw);
    }
    reply(std::move(result));
  });
  GThreadPool* pool = blocking_pool();
  if (!pool || !g_thread_pool_push(pool, task, nullptr)) {
    delete task;
    return false;
  }
  return true;
}

// ---- test seam -----------------------------------------------------------

#ifdef MIRL_TEST_BUILD
std::mutex g_hook_mutex;
std::function<void(CopyWriteStage)> g_hook;

void at_stage(CopyWriteStage stage) {
  std::function<void(CopyWriteStage)> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook) hook(stage);
}
#define MIRL_COPY_STAGE(s) at_stage(CopyWriteStage::s)
#else
#define MIRL_COPY_STAGE(s) ((void)0)
#endif

// ---- argument helpers ----------------------------------------------------

const std::string* string_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::optional<int> slot_arg(const nlohmann::json& args) {
  auto it = args.find("slot");
  if (it == args.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    return v <= 1 ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
  }
  if (it->is_number_integer()) {
    auto v = it->get<std::int64_t>();
    return v == 0 || v == 1 ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
  }
  return std::nullopt;
}

// ---- file helpers --------------------------------------------------------

struct Sha256 {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  ~Sha256() { g_checksum_free(sum); }
  Sha256() = default;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const std::uint8_t* data, std::size_t size) { g_checksum_update(sum, data, static_cast<gssize>(size)); }
  std::string hex() const { return g_checksum_get_string(sum); }  // lower-case
};

// The file `name` in `dir` must be a regular file of exactly `size` bytes
// whose content has the digest `sha256`.
bool read_back(int dir, const std::string& name, std::size_t size, const std::string& sha256) {
  UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != size) {
    return false;
  }
  std::vector<std::uint8_t> buf(kReadPiece);
  Sha256 digest;
  std::size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    if (total > size) return false;
    digest.update(buf.data(), static_cast<std::size_t>(n));
  }
  return total == size && digest.hex() == sha256;
}

bool same_object(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary file when the write ends, but only while it is still
// the very file this write created.
class TemporaryFile {
 public:
  TemporaryFile(int dir, std::string name, const struct stat& created)
      : dir_(dir), name_(std::move(name)), created_(created) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    struct stat st {};
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        same_object(st, created_)) {
      ::unlinkat(dir_, name_.c_str(), 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  int dir_;
  std::string name_;
  struct stat created_;
};

// ---- the write -----------------------------------------------------------

CommandResult write_copy(const CopyStore& store, const std::string& grant_id, int slot, std::string ciphertext,
                         const CancelFlag& flag) {
  auto cancelled = [&] { return flag->load(); };

  auto decoded = decode_base64url_strict(ciphertext);
  ciphertext = std::string();  // at 44 MB, the text is not worth keeping beside the bytes
  if (!decoded) return fail(copy_code::kFileInvalid);
  const std::vector<std::uint8_t>& bytes = *decoded;
  if (bytes.size() < kMinCopyBytes || bytes.size() > kMaxCopyBytes ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kCopySignature.size()) != kCopySignature) {
    return fail(copy_code::kFileInvalid);
  }

  MIRL_COPY_STAGE(Decoded);
  if (cancelled()) return fail(copy_code::kCancelled);

  auto folder = store.resolve_grant(grant_id);
  if (!folder) return fail(copy_code::kPermission);
  // Every later step works through this handle, so a link planted on the
  // folder's path cannot redirect the copy.
  UniqueFd dir = open_directory_nofollow(*folder.value);
  struct stat dir_st {};
  if (!dir.valid() || ::fstat(dir.get(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) {
    return fail(copy_code::kPermission);
  }

  const std::string target = copy_file_name(grant_id, slot);
  // Only a regular file may be replaced; a link, even a dangling one, is left alone.
  auto target_is_replaceable = [&] {
    struct stat st {};
    if (::fstatat(dir.get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
  };
  if (!target_is_replaceable()) return fail(copy_code::kPermission);

  auto random = random_hex(32);
  if (!random) return fail(copy_code::kPermission);
  const std::string temp_name = ".Mirl-" + grant_id + "-" + *random + ".tmp";
  UniqueFd out(::openat(dir.get(), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return fail(copy_code::kReadbackFailed);
  struct stat temp_st {};
  if (::fstat(out.get(), &temp_st) != 0) {
    // Without its identity the file cannot be told apart later: remove it now.
    out.reset();
    ::unlinkat(dir.get(), temp_name.c_str(), 0);
    return fail(copy_code::kReadbackFailed);
  }
  TemporaryFile temp(dir.get(), temp_name, temp_st);
  if (::fchmod(out.get(), 0600) != 0) return fail(copy_code::kReadbackFailed);

  for (std::size_t off = 0; off < bytes.size(); off += kWritePiece) {
    MIRL_COPY_STAGE(Piece);
    if (cancelled()) return fail(copy_code::kCancelled);
    if (!write_all(out.get(), bytes.data() + off, std::min(kWritePiece, bytes.size() - off))) {
      return fail(copy_code::kReadbackFailed);
    }
  }
  bool flushed = ::fsync(out.get()) == 0;
  if (!out.close() || !flushed) return fail(copy_code::kReadbackFailed);

  Sha256 digest;
  digest.update(bytes.data(), bytes.size());
  const std::string sha256 = digest.hex();

  if (!read_back(dir.get(), temp_name, bytes.size(), sha256)) return fail(copy_code::kReadbackFailed);

  MIRL_COPY_STAGE(Verified);
  if (cancelled()) return fail(copy_code::kCancelled);

  // The grant must still lead to the very folder held open.
  auto again = store.resolve_grant(grant_id);
  if (!again || *again.value != *folder.value) return fail(copy_code::kPermission);
  UniqueFd check = open_directory_nofollow(*again.value);
  struct stat check_st {};
  if (!check.valid() || ::fstat(check.get(), &check_st) != 0 || !same_object(check_st, dir_st)) {
    return fail(copy_code::kPermission);
  }
  if (!target_is_replaceable()) return fail(copy_code::kPermission);

  if (::renameat(dir.get(), temp_name.c_str(), dir.get(), target.c_str()) != 0) {
    return fail(copy_code::kReadbackFailed);
  }
  if (::fsync(dir.get()) != 0) return fail(copy_code::kReadbackFailed);
  if (!read_back(dir.get(), target, bytes.size(), sha256)) return fail(copy_code::kReadbackFailed);

  MIRL_COPY_STAGE(Replaced);
  // Too late to undo: the new copy is in place, but the page asked to stop.
  if (cancelled()) return fail(copy_code::kCancelled);

  return CommandResult::value({{"sha256", sha256}, {"bytes", bytes.size()}});
}

// ---- choosing a folder ---------------------------------------------------

CommandResult grant_chosen_folder(CopyStore& store, const std::string& picked) {
  auto canonical = canonical_path(picked);
  if (!canonical) return fail(copy_code::kPermission);
  UniqueFd dir = open_directory_nofollow(*canonical);
  if (!dir.valid()) return fail(copy_code::kPermission);

  DIR* listing = ::fdopendir(dir.get());
  if (!listing) return fail(copy_code::kPermission);
  dir.release();  // now owned by `listing`
  std::size_t entries = 0;
  errno = 0;
  while (entries < kMaxCopyFolderEntries) {
    struct dirent* e = ::readdir(listing);
    if (!e) break;
    std::string_view n = e->d_name;
    if (n != "." && n != "..") ++entries;
  }
  bool listed = errno == 0;
  ::closedir(listing);
  if (!listed || entries >= kMaxCopyFolderEntries) return fail(copy_code::kPermission);

  auto id = store.create_grant(*canonical);
  if (!id) return fail(copy_code::kPermission);
  return CommandResult::value(
      {{"kind", "native-directory"}, {"id", *id.value}, {"name", copy_folder_display_name(*canonical)}});
}

struct ChooseRequest {
  std::shared_ptr<CopyStore> store;
  Reply reply;
};

void grant_on_pool(std::shared_ptr<CopyStore> store, std::string picked, Reply reply) {
  if (!run_blocking([store, picked = std::move(picked)] { return grant_chosen_folder(*store, picked); }, reply,
                    copy_code::kPermission)) {
    reply(fail(copy_code::kPermission));
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ChooseRequest> request(static_cast<ChooseRequest*>(data));
  std::optional<std::string> picked;
  bool accepted = response == GTK_RESPONSE_ACCEPT;
  if (accepted) {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (file) {
      // A location without a local path (a remote address) cannot be granted.
      if (char* path = g_file_get_path(file)) {
        picked = path;
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  g_object_unref(dialog);
  if (!accepted) return request->reply(CommandResult::null());
  if (!picked) return request->reply(fail(copy_code::kPermission));
  grant_on_pool(std::move(request->store), std::move(*picked), std::move(request->reply));
}

void show_folder_chooser(std::shared_ptr<CopyStore> store, GtkWindow* parent, Reply reply) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Choisir un dossier pour les copies", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  auto* request = new ChooseRequest{std::move(store), std::move(reply)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

// ---- public helpers ------------------------------------------------------

bool is_copy_request_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!g_ascii_isxdigit(c)) {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> decode_base64url_strict(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  // One leftover character would carry only 6 bits: never a whole byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // Leftover bits must be zero, so every byte string has exactly one text.
  if (acc != 0) return std::nullopt;
  return out;
}

std::string copy_folder_display_name(const std::string& canonical) {
  std::size_t slash = canonical.find_last_of('/');
  std::string last = slash == std::string::npos ? canonical : canonical.substr(slash + 1);
  if (last.empty()) return "Mirl";
  char* valid = g_utf8_make_valid(last.data(), static_cast<gssize>(last.size()));
  std::string name(valid);
  g_free(valid);
  if (g_utf8_strlen(name.c_str(), -1) > 256) {
    const char* cut = g_utf8_offset_to_pointer(name.c_str(), 256);
    name.resize(static_cast<std::size_t>(cut - name.c_str()));
  }
  return name;
}

std::string copy_file_name(std::string_view grant_id, int slot) {
  return "Mirl-" + std::string(grant_id) + (slot == 0 ? "-A" : "-B") + ".mirl";
}

#ifdef MIRL_TEST_BUILD
void set_copy_write_hook_for_test(std::function<void(CopyWriteStage)> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}
#endif

// ---- the commands --------------------------------------------------------

std::vector<CommandSpec> copy_commands(std::shared_ptr<CopyStore> store, std::function<GtkWindow*()> parent_window) {
  std::vector<CommandSpec> specs;

  specs.push_back({"copy_choose", {}, [store, parent_window](const Caller& caller, const nlohmann::json&, Reply reply) {
                     if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
#ifdef MIRL_TEST_BUILD
                     // End-to-end tests cannot drive the desktop's picker: the
                     // test build may take the pick from the environment, an
                     // empty value standing for a cancelled picker.
                     if (const char* picked = std::getenv("MIRL_TEST_COPY_FOLDER")) {
                       if (!*picked) return reply(CommandResult::null());
                       return grant_on_pool(store, picked, std::move(reply));
                     }
#endif
                     show_folder_chooser(store, parent_window ? parent_window() : nullptr, std::move(reply));
                   }});

  specs.push_back({"copy_permission", {{"id", ArgType::String}},
                   [store](const Caller& caller, const nlohmann::json& args, Reply reply) {
                     const std::string* id = string_arg(args, "id");
                     if (!store || !is_main_page(caller) || !id) return reply(fail(copy_code::kPermission));
                     if (!run_blocking(
                             [store, id = *id] {
                               return CommandResult::value(static_cast<bool>(store->resolve_grant(id)));
                             },
                             reply, copy_code::kPermission)) {
                       reply(fail(copy_code::kPermission));
                     }
                   }});

  specs.push_back({"copy_forget", {{"id", ArgType::String}},
                   [store](const Caller& caller, const nlohmann::json& args, Reply reply) {
                     const std::string* id = string_arg(args, "id");
                     if (!store || !is_main_page(caller) || !id) return reply(fail(copy_code::kPermission));
                     if (!run_blocking(
                             [store, id = *id] {
                               CopyStatus s = store->forget_grant(id);
                               return s ? CommandResult::null() : fail(s.error);
                             },
                             reply, copy_code::kPermission)) {
                       reply(fail(copy_code::kPermission));
                     }
                   }});

  specs.push_back({"copy_cancel", {{"requestId", ArgType::String}},
                   [store](const Caller& caller, const nlohmann::json& args, Reply reply) {
                     if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
                     const std::string* request_id = string_arg(args, "requestId");
                     if (!request_id || !is_copy_request_id(*request_id)) return reply(fail(copy_code::kFileInvalid));
                     CopyStatus s = store->cancel(*request_id);
                     reply(s ? CommandResult::null() : fail(s.error));
                   }});

  specs.push_back(
      {"copy_write",
       {{"id", ArgType::String}, {"requestId", ArgType::String}, {"slot", ArgType::Integer},
        {"ciphertext", ArgType::String}},
       [store](const Caller& caller, const nlohmann::json& args, Reply reply) {
         if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
         const std::string* id = string_arg(args, "id");
         const std::string* request_id = string_arg(args, "requestId");
         const std::string* ciphertext = string_arg(args, "ciphertext");
         if (!id || !is_grant_id(*id) || !request_id || !is_copy_request_id(*request_id) || !ciphertext) {
           return reply(fail(copy_code::kFileInvalid));
         }
         auto flag = store->begin_write(*request_id, *id);
         if (!flag) return reply(fail(flag.error));
         // The write's first checks, made here so an oversized text is never copied.
         auto slot = slot_arg(args);
         if (!slot || ciphertext->size() > kMaxCopyTextChars) {
           store->end_write(*request_id);
           return reply(fail(copy_code::kFileInvalid));
         }
         bool queued = run_blocking(
             [store, id = *id, request_id = *request_id, slot = *slot, text = *ciphertext,
              flag = *flag.value]() mutable {
               CommandResult result;
               try {
                 result = write_copy(*store, id, slot, std::move(text), flag);
               } catch (...) {
                 result = fail(copy_code::kReadbackFailed);
               }
               // Before the answer, so the page's next write never finds this one running.
               store->end_write(request_id);
               return result;
             },
             reply, copy_code::kReadbackFailed);
         if (!queued) {
           store->end_write(*request_id);
           reply(fail(copy_code::kReadbackFailed));
         }
       }});

  return specs;
}

}  // namespace mirl
