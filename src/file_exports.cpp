/*
 * Checks requests to export a file, then answers every one with the same error, whatever the
 * checks found. The command handler passes the action and the raw JSON body of a main-page caller
 * to the request check, which parses the body strictly and applies the rules of that action. A
 * begin request also goes through the file name check. Nothing is kept between calls, so the order
 * of begin, append and finish is not checked.
 */
#include "file_exports.h"

#include <glib.h>

#include <set>
#include <string>

#include "base/ids.h"
#include "base/json_strict.h"

namespace mirl {
namespace {

// Object keys are unique, so equal counts plus every key being expected proves that none is
// missing.
bool exact_members(const nlohmann::json& o, const std::set<std::string>& names) {
  if (!o.is_object() || o.size() != names.size()) return false;
  for (const auto& [k, _] : o.items())
    if (!names.count(k)) return false;
  return true;
}

bool is_white_space_code(gunichar c) { return g_unichar_isspace(c) || c == 0x85; }

}  // namespace

bool valid_export_file_name(std::string_view name) {
  if (name.empty() || name.size() > 160) return false;
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  if (name == "." || name.find("..") != std::string_view::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  gunichar first = g_utf8_get_char(name.data());
  // Stepping back one whole character needs the text to be non-empty and valid UTF-8, both settled
  // above.
  gunichar last = g_utf8_get_char(g_utf8_find_prev_char(name.data(), name.data() + name.size()));
  if (is_white_space_code(first) || is_white_space_code(last)) return false;
  for (const char* p = name.data(); p < name.data() + name.size(); p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) return false;
    // The ASCII test must come before the cast: U+013C cut to one byte would be 0x3C and pass for
    // "<".
    if (c < 0x80 && std::string_view("<>:/\\|?*\"").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  static constexpr std::string_view kExtensions[] = {".mirl", ".mirlworkshop", ".mirlgen", ".mirlreceipt", ".md",
                                                     ".docx", ".fountain",     ".html",    ".json",        ".txt"};
  // Matching is case-sensitive and needs something before the extension: "a.md" passes, ".md" and
  // "a.MD" do not.
  for (auto ext : kExtensions)
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  return false;
}

bool valid_export_request(std::string_view action, std::string_view body) {
  if (body.size() > kExportBodyLimit) return false;
  auto record = parse_json_strict(body);
  if (!record || !record->is_object()) return false;
  const nlohmann::json& r = *record;
  // Indexing a const object with a missing key is undefined, so exact_members must succeed before
  // this runs.
  auto id_ok = [&] { return r["requestId"].is_string() && is_lower_uuid_v4(r["requestId"].get<std::string>()); };
  if (action == "begin") {
    if (!exact_members(r, {"requestId", "filename", "mimeType", "bytes", "sha256"}) || !id_ok()) return false;
    if (!r["filename"].is_string() || !valid_export_file_name(r["filename"].get<std::string>())) return false;
    if (!r["mimeType"].is_string()) return false;
    auto mime = r["mimeType"].get<std::string>();
    if (mime.empty() || mime.size() > 100) return false;
    for (unsigned char c : mime)
      if (c < 0x20 || c > 0x7e) return false;
    // A negative or fractional number, such as -1 or 1.0, is not stored as unsigned and fails
    // here.
    if (!r["bytes"].is_number_unsigned()) return false;
    auto bytes = r["bytes"].get<unsigned long long>();
    if (bytes < 1 || bytes > static_cast<unsigned long long>(kExportMaxBytes)) return false;
    if (!r["sha256"].is_string()) return false;
    return is_lower_hex(r["sha256"].get<std::string>(), 64);
  }
  if (action == "append")
    return exact_members(r, {"requestId", "offset", "data"}) && id_ok() && r["offset"].is_number_unsigned() &&
           r["data"].is_string();
  if (action == "finish" || action == "cancel") return exact_members(r, {"requestId"}) && id_ok();
  return false;
}

CommandSpec file_export_command() {
  return {"file_export_request",
          {{"action", ArgType::String}, {"body", ArgType::String}},
          [](const Caller& caller, const nlohmann::json& args, Reply reply) {
            // Checked fully even though every request ends refused, so a
            // future host that accepts transfers inherits the same gate.
            (void)(is_main_page(caller) &&
                   valid_export_request(args.at("action").get_ref<const std::string&>(),
                                        args.at("body").get_ref<const std::string&>()));
            reply(CommandResult::error(kFileExportFailed));
          }};
}

}  // namespace mirl
