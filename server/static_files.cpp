/*
 * Reads a whole web folder into a map at start and answers later requests from that map alone,
 * without touching the disk. WebRoot::load opens the root and hands it to Loader, whose walk
 * recurses through the directories and whose read_file turns each regular file into a body, an
 * optional Brotli copy, an ETag and ready headers. An error travels up as a string and ends the
 * walk at once; an empty optional means carry on. WebRoot::find only looks up keys, so load has to
 * succeed before it is of use, and the pointers it returns last until the next load.
 */
#include "static_files.h"

#include <brotli/encode.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/policy.h"
#include "content_types.h"
#include "inline_scripts.h"

namespace mirl::server {
namespace {

// A built front end is a few megabytes; these stop a wrong --web folder from eating the memory.
constexpr std::size_t kMaxFiles = 4096;
// Counts the plain bodies only; the Brotli copies kept beside them come on top.
constexpr std::size_t kMaxTotalBytes = 256u * 1024 * 1024;
constexpr int kMaxDepth = 16;

// Owns one descriptor and closes it on each return path. Copying is deleted because two owners
// would close the same number twice, and the second close could hit a descriptor opened since.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string hex_digest(std::string_view data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    // High half first, then low: the byte 0xa7 gives index 10, 'a', then index 7, '7'.
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string brotli_compress(std::string_view data) {
  // Sized for the worst case up front. `size` goes in as the room available and comes back as the
  // bytes written, hence the resize at the end. A failed compression returns an empty string,
  // which callers read as "no Brotli form".
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  size_t size = out.size();
  // Quality 9 is nearly as small as 11 and fast enough to run at every start.
  if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

// State of one load: it writes straight into the map it refers to, and `total` adds up over all
// directories, so the limits hold for the folder as a whole and not per directory.
struct Loader {
  std::unordered_map<std::string, StaticFile>& files;
  std::string_view policy;
  std::size_t total = 0;

  std::optional<std::string> read_file(int dirfd, const char* name, const std::string& path) {
    // O_NOFOLLOW refuses a name that has become a link since it was listed, and O_NONBLOCK keeps
    // the open from hanging on a FIFO put in its place. The fstat below asks the open descriptor,
    // so type and size belong to the very file that is read.
    Fd fd(::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    if (fd.fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return std::nullopt;  // swapped for something else since listing: skip
    if (files.size() >= kMaxFiles) return std::string("the web folder has more than 4096 files");
    // Added and checked before the buffer is allocated, so one huge file is refused without first
    // claiming its memory.
    total += static_cast<std::size_t>(st.st_size);
    if (total > kMaxTotalBytes) return std::string("the web folder holds more than 256 MiB");
    std::string body;
    body.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until the size from fstat is reached. A file that shrank meanwhile gives 0, an error without
    // errno text, since errno is not set then.
    while (got < body.size()) {
      ssize_t n = ::read(fd.fd, body.data() + got, body.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "cannot read " + path + (n < 0 ? std::string(": ") + std::strerror(errno) : "");
      got += static_cast<std::size_t>(n);
    }
    StaticFile file;
    std::string_view type = content_type_for(path);
    if (is_compressible(type) && body.size() > 256) {
      file.brotli = brotli_compress(body);
      // A copy that is no smaller is dropped. Empty is the mark for "send plain", and it also
      // keeps the Vary header out below.
      if (file.brotli.size() >= body.size()) file.brotli.clear();
    }
    // The first 32 hex digits are 16 bytes of the SHA-256; the quotes are part of the ETag syntax.
    // Equal content gives an equal tag, also after a restart.
    file.etag = "\"" + hex_digest(body).substr(0, 32) + "\"";
    file.headers = file_headers(path, body, policy, !file.brotli.empty());
    file.headers.emplace_back("ETag", file.etag);
    // Moved only now: the digest, the compression and the script hashes above all read `body`.
    file.body = std::move(body);
    files.emplace(path, std::move(file));
    return std::nullopt;
  }

  std::optional<std::string> walk(int dirfd, const std::string& prefix, int depth) {
    if (depth > kMaxDepth) return "the web folder nests deeper than 16 levels at " + prefix;
    // fdopendir takes over the descriptor it gets, and closedir will close it. The duplicate
    // leaves `dirfd` open for the fstatat and openat calls in the loop, and for its owner in the
    // caller to close.
    int dup = ::dup(dirfd);
    if (dup < 0) return std::string("cannot list the web folder: ") + std::strerror(errno);
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
      ::close(dup);
      return std::string("cannot list the web folder: ") + std::strerror(errno);
    }
    std::unique_ptr<DIR, int (*)(DIR*)> guard(dir, ::closedir);
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // The root's prefix is empty, so keys start with a slash just as request paths do:
      // "/assets/app.js".
      std::string path = prefix + "/" + std::string(name);
      struct stat st {};
      // Looks at the entry itself and not at a link's target, so a link is neither a directory nor
      // a regular file here and falls through both branches.
      if (::fstatat(dirfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        Fd sub(::openat(dirfd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (sub.fd < 0) continue;
        if (auto error = walk(sub.fd, path, depth + 1)) return error;
      } else if (S_ISREG(st.st_mode)) {
        if (auto error = read_file(dirfd, entry->d_name, path)) return error;
      }
      // Links and special files are left out: the folder serves what it holds itself.
    }
    return std::nullopt;
  }
};

}  // namespace

// `body` must be the plain text even when `compressed` is true, because the hashes are taken from
// the inline scripts found in it.
std::vector<std::pair<std::string, std::string>> file_headers(std::string_view path, std::string_view body,
                                                              std::string_view policy, bool compressed) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string_view type = content_type_for(path);
  out.emplace_back("Content-Type", std::string(type));
  // A prefix test, so a type followed by parameters such as a charset matches too.
  bool html = type.starts_with("text/html");
  bool script = type.starts_with("text/javascript");
  // Pages carry their own inline-script hashes; scripts carry the policy too,
  // because a worker is governed by the policy of its own response.
  if (html)
    out.emplace_back("Content-Security-Policy",
                     mirl::policy_with_script_hashes(std::string(policy), inline_script_hashes(body)));
  else if (script)
    out.emplace_back("Content-Security-Policy", std::string(policy));
  // The offline worker's scope is the whole origin: say so, so the scope never hangs on where
  // the script happens to sit.
  if (path == "/sw.js") out.emplace_back("Service-Worker-Allowed", "/");
  out.emplace_back("X-Content-Type-Options", "nosniff");
  // Revalidate every time: the page and its manifest must never be a stale mix.
  out.emplace_back("Cache-Control", "no-cache");
  // Tells caches to keep the Brotli and the plain answer apart, so a client that did not offer
  // Brotli is not handed the compressed one.
  if (compressed) out.emplace_back("Vary", "Accept-Encoding");
  return out;
}

std::optional<std::string> WebRoot::load(const std::string& dir, std::string_view policy) {
  // No O_NOFOLLOW here: the folder named by the operator may itself be a link, unlike anything
  // below it.
  Fd root(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) return "cannot open the web folder " + dir + ": " + std::strerror(errno);
  // Clears first, so a second load leaves no old files behind. After an error the map may hold a
  // part of the folder.
  files_.clear();
  Loader loader{files_, policy};
  if (auto error = loader.walk(root.fd, "", 0)) return error;
  if (!files_.count("/index.html")) return "the web folder " + dir + " has no index.html";
  return std::nullopt;
}

// For "/about" it tries "/about", "/about.html", "/about/index.html" and then "/index.html";
// "/docs/" starts as "/docs/index.html". An unknown path thus gets the start page instead of null,
// and since load insists on "/index.html", null does not occur after a successful load.
const StaticFile* WebRoot::find(std::string_view request_path) const {
  std::string path(request_path.empty() ? "/" : request_path);
  if (path.back() == '/') path += "index.html";
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    auto it = files_.find(candidate);
    if (it != files_.end()) return &it->second;
  }
  return nullptr;
}

}  // namespace mirl::server
