/*
 * Prepares what a launch needs on disk and handles the two lines exchanged with the program. The
 * installed files are checked without being changed, while the storage folder and the host id are
 * created when missing. read_or_create_host_id picks reading or creating, and creating falls back
 * to reading when another start was faster, so concurrent starts end up with the same id. On the
 * way back, ReadyLineReader gathers output up to the first line feed and lets parse_ready_line
 * judge it.
 */
#include "assistance_program.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/ids.h"
#include "base/json_strict.h"
#include "base/random.h"
#include "base/utf8.h"

namespace mirl::assistance {
namespace {

// Used under both roots: the program folder in the resources and the storage folder in the data
// folder.
constexpr const char* kFolder = "assistance";
constexpr const char* kHostIdFile = "host-id";
constexpr std::string_view kHostIdPrefix = "urn:uuid:";
// A valid id takes 9 + 36 = 45 bytes, or 46 with its line feed.
constexpr std::size_t kMaxHostIdFile = 64;

// Creates `path` (absolute) and its missing parents, each 0700; an existing folder is fine.
bool make_directories(const std::string& path) {
  // Starts at 1 to skip the root: "/a/b" makes "/a" at 2 and "/a/b" at 4, the end of the text.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the last component still has to prove to be a
  // folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Both bounds are inclusive. lstat looks at the entry itself, so a link is refused, and one
// execute bit of the three is enough.
bool regular_of_size(const std::string& path, std::size_t min, std::size_t max, bool executable) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto size = static_cast<std::size_t>(st.st_size);
  if (size < min || size > max) return false;
  return !executable || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

Outcome<std::string> read_host_id_file(int dir) {
  using R = Outcome<std::string>;
  struct stat st {};
  UniqueFd fd = open_regular_at_nofollow(dir, kHostIdFile, &st);
  if (!fd.valid() || st.st_size < 1 || static_cast<std::size_t>(st.st_size) > kMaxHostIdFile) return R::fail("host-id");
  // One byte more than allowed, so a file that grew after its size was checked reads as 65 bytes
  // and is refused.
  std::string text(kMaxHostIdFile + 1, '\0');
  auto got = read_up_to(fd.get(), text.data(), text.size());
  if (!got || *got < 1 || *got > kMaxHostIdFile) return R::fail("host-id");
  text.resize(*got);
  // Drops a single line feed; a second one stays in the text and fails is_host_id.
  if (text.back() == '\n') text.pop_back();
  if (!is_host_id(text)) return R::fail("host-id");
  return R::ok(std::move(text));
}

// Written under a temporary name and linked into place, so "host-id" appears
// complete or not at all: a crash mid-write cannot leave a file that every
// later launch would refuse.
Outcome<std::string> create_host_id_file(int dir) {
  using R = Outcome<std::string>;
  auto uuid = random_uuid_v4();
  auto suffix = random_hex(8);
  if (!uuid || !suffix) return R::fail("host-id");
  const std::string id = std::string(kHostIdPrefix) + *uuid;
  const std::string temp = std::string(kHostIdFile) + "." + *suffix + ".tmp";
  UniqueFd fd(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return R::fail("host-id");
  const std::string line = id + "\n";
  // The umask can narrow the mode given to openat, so it is set again. The sync comes before the
  // link, so the final name does not appear ahead of its contents.
  bool ok = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), line.data(), line.size()) && ::fsync(fd.get()) == 0;
  // close stands first so that it runs even after a failed step, and its own failure counts too.
  ok = fd.close() && ok;
  // link() never replaces: if another start made the file first, its id wins.
  int linked = ok ? ::linkat(dir, temp.c_str(), dir, kHostIdFile, 0) : -1;
  // Saved at once because unlinkat can overwrite errno.
  int link_errno = errno;
  ::unlinkat(dir, temp.c_str(), 0);
  if (!ok) return R::fail("host-id");
  if (linked != 0) return link_errno == EEXIST ? read_host_id_file(dir) : R::fail("host-id");
  // Syncing the folder makes the new name itself durable, not just the contents.
  if (::fsync(dir) != 0) return R::fail("host-id");
  return R::ok(id);
}

}  // namespace

Outcome<ProgramFiles> check_program_files(const std::string& resources) {
  using R = Outcome<ProgramFiles>;
  if (resources.empty()) return R::fail("no resource folder");
  // Links on the way to the folder are resolved here, whereas the two files inside it may not be
  // links.
  auto directory = canonical_path(resources + "/" + kFolder);
  struct stat st {};
  if (!directory || ::stat(directory->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return R::fail("no program folder");
  ProgramFiles files{*directory, *directory + "/bun", *directory + "/native-assistance.mjs"};
  if (!regular_of_size(files.runtime, 1, kMaxRuntimeBytes, true)) return R::fail("runtime");
  if (!regular_of_size(files.script, 1, kMaxScriptBytes, false)) return R::fail("script");
  return R::ok(std::move(files));
}

Outcome<std::string> prepare_storage_directory(const std::string& data) {
  using R = Outcome<std::string>;
  // make_directories relies on the leading slash, and an embedded zero byte would cut the path
  // short in the system calls.
  if (data.empty() || data[0] != '/' || data.find('\0') != std::string::npos) return R::fail("data folder");
  if (!make_directories(data)) return R::fail("data folder");
  const std::string path = data + "/" + kFolder;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return R::fail("storage folder");
  // Opened without following a link, so the permissions set and the folder
  // handed to the program are the same real folder.
  UniqueFd dir = open_directory_at_nofollow(AT_FDCWD, path);
  // Also narrows a folder that already existed with wider permissions.
  if (!dir.valid() || ::fchmod(dir.get(), 0700) != 0) return R::fail("storage folder");
  auto canonical = canonical_path(path);
  // The path goes into the JSON descriptor, and dump() throws on text that is not UTF-8.
  if (!canonical || !is_utf8(*canonical)) return R::fail("storage folder");
  struct stat opened {}, named {};
  // canonical_path resolved the name in a separate step, so the result is compared with the folder
  // opened above; a folder swapped in between fails.
  if (::fstat(dir.get(), &opened) != 0 || ::lstat(canonical->c_str(), &named) != 0 || !same_file(opened, named))
    return R::fail("storage folder");
  return R::ok(std::move(*canonical));
}

bool is_host_id(std::string_view text) {
  return text.size() == kHostIdPrefix.size() + 36 && text.substr(0, kHostIdPrefix.size()) == kHostIdPrefix &&
         is_lower_uuid_v4(text.substr(kHostIdPrefix.size()));
}

// `storage` must be canonical, as prepare_storage_directory returns it, because links are refused
// in every component.
Outcome<std::string> read_or_create_host_id(const std::string& storage) {
  using R = Outcome<std::string>;
  UniqueFd dir = open_directory_nofollow(storage);
  if (!dir.valid()) return R::fail("storage folder");
  struct stat st {};
  // Not following links makes a dangling link count as existing, so it goes to the reader and is
  // refused there. Only a name that is truly absent leads to creation.
  if (::fstatat(dir.get(), kHostIdFile, &st, AT_SYMLINK_NOFOLLOW) == 0) return read_host_id_file(dir.get());
  if (errno != ENOENT) return R::fail("host-id");
  return create_host_id_file(dir.get());
}

std::string launch_descriptor(std::string_view capability, std::string_view host_id, std::string_view storage) {
  // The ordered type keeps insertion order. dump() without indentation writes one line and escapes
  // line feeds inside strings, so the one added at the end is the only one.
  nlohmann::ordered_json d;
  d["version"] = 1;
  d["capability"] = std::string(capability);
  d["hostId"] = std::string(host_id);
  d["storageDirectory"] = std::string(storage);
  return d.dump() + "\n";
}

std::optional<std::uint16_t> parse_ready_line(std::string_view line) {
  // Removed before the length check, so 1024 bytes plus a carriage return still pass.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxReadyLine) return std::nullopt;
  auto value = parse_json_strict(line, {1, 64});
  // Exactly two members, together with both lookups below, rules out any additional name.
  if (!value || !value->is_object() || value->size() != 2) return std::nullopt;
  auto version = value->find("version");
  auto port = value->find("port");
  if (version == value->end() || port == value->end()) return std::nullopt;
  if (!version->is_number_integer() || version->get<std::int64_t>() != 1) return std::nullopt;
  // A port written as 8080.0 is a floating-point number in JSON terms and is refused.
  if (!port->is_number_integer()) return std::nullopt;
  auto p = port->get<std::int64_t>();
  if (p < 1 || p > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(p);
}

ReadyLineReader::State ReadyLineReader::feed(std::string_view bytes) {
  // Complete and Refused are final; later output changes neither the state nor the port.
  if (state_ != State::Waiting) return state_;
  std::size_t lf = bytes.find('\n');
  // Without a line feed `lf` is npos and the whole chunk is added, so a line may arrive in several
  // pieces.
  line_.append(bytes.substr(0, lf));
  // The line may hold a carriage return before its line feed on top of the
  // 1024 bytes; anything longer is refused without waiting for the end.
  if (line_.size() > kMaxReadyLine + 1 || (line_.size() == kMaxReadyLine + 1 && line_.back() != '\r')) {
    state_ = State::Refused;
    return state_;
  }
  // 1025 bytes ending in a carriage return still wait here; one more byte that is not the line
  // feed makes 1026 and is refused.
  if (lf == std::string_view::npos) return state_;
  auto port = parse_ready_line(line_);
  state_ = port ? State::Complete : State::Refused;
  port_ = port.value_or(0);
  return state_;
}

}  // namespace mirl::assistance
