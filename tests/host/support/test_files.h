// Files for host tests: a temporary folder that cleans up after itself, and
// whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace mirl::test {

/// A fresh folder under the system's temporary folder, removed with
/// everything in it when the value goes. Its path is canonical, so tests can
/// compare it with what the host resolves.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);

/// Replaces a file's content, creating the file if needed.
void write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace mirl::test
