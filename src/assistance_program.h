// The assistance program's files and the two lines of its launch: the
// program folder, runtime and script, the storage folder with the host id,
// the launch descriptor written to it and the ready line read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace mirl::assistance {

/// Size bounds of the installed files, in bytes.
inline constexpr std::size_t kMaxRuntimeBytes = 536870912;
inline constexpr std::size_t kMaxScriptBytes = 67108864;
/// The longest ready line, before its line feed.
inline constexpr std::size_t kMaxReadyLine = 1024;

/// The checked program files, by canonical path.
struct ProgramFiles {
  std::string directory;  // resource folder + "/assistance", canonical
  std::string runtime;    // directory + "/bun"
  std::string script;     // directory + "/native-assistance.mjs"
};

/// Checks the program folder in `resources`: an existing directory, a
/// runtime that is a regular executable file of 1 byte to 512 MiB and a
/// script that is a regular file of 1 byte to 64 MiB (neither a link).
Outcome<ProgramFiles> check_program_files(const std::string& resources);

/// Creates the data folder `data` (absolute) with its parents if missing and
/// "assistance" inside it, makes that owner-only and answers its canonical
/// path, which must be valid UTF-8. A link in place of "assistance" fails.
Outcome<std::string> prepare_storage_directory(const std::string& data);

/// Whether `text` is "urn:uuid:" followed by a lower-case version-4 UUID.
bool is_host_id(std::string_view text);

/// The host id kept in "host-id" of `storage`, made once: read when the
/// file exists (a regular file of 1 to 64 bytes holding the id and at most
/// one final line feed), otherwise created exclusively as 0600 with a new id
/// and a line feed, synced.
Outcome<std::string> read_or_create_host_id(const std::string& storage);

/// The launch descriptor line: `version`, `capability`, `hostId`,
/// `storageDirectory` in this order, then a line feed.
std::string launch_descriptor(std::string_view capability, std::string_view host_id, std::string_view storage);

/// Reads the ready line (without its line feed; a final carriage return is
/// dropped): at most 1024 bytes, a JSON object of exactly `version` 1 and
/// `port` 1 to 65535, nothing but white space after it. Answers the port.
std::optional<std::uint16_t> parse_ready_line(std::string_view line);

/// Collects the ready line from the program's output as it arrives.
class ReadyLineReader {
 public:
  enum class State { Waiting, Complete, Refused };

  /// Takes the next bytes of output; bytes after the first line feed are
  /// not the ready line's and are ignored.
  State feed(std::string_view bytes);
  State state() const { return state_; }
  /// The port, once Complete.
  std::uint16_t port() const { return port_; }

 private:
  std::string line_;
  State state_ = State::Waiting;
  std::uint16_t port_ = 0;
};

}  // namespace mirl::assistance
