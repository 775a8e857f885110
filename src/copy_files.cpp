/*
 * Serves the page's commands for choosing a copy folder, checking or forgetting its grant, and
 * writing or cancelling a copy. Each command refuses a missing store or a caller other than the
 * main page, checks its arguments, then answers through its reply. Work on grants and files goes
 * through run_blocking, whereas cancelling is handled directly. The commands share one CopyStore,
 * which ties a cancel to a running write by request id.
 */
#include "copy_files.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/blocking.h"
#include "base/ids.h"
#include "copy_chooser.h"
#include "copy_write.h"

namespace mirl {
namespace {

CommandResult fail(std::string_view code) { return CommandResult::error(std::string(code)); }

// The pointer refers to the string inside args and lasts no longer than args does, so handlers
// copy the text into their background work.
const std::string* string_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// The parser stores non-negative whole numbers as unsigned and negative ones as signed, while
// values set from a plain int are signed, so both kinds are read. The range is tested at 64 bits
// before narrowing, otherwise 4294967296 could turn into slot 0. A float such as 1.0 is refused.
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

void grant_in_background(std::shared_ptr<CopyStore> store, std::string picked, Reply reply) {
  run_blocking(
      [store, picked = std::move(picked)](GCancellable*) {
        auto folder = grant_picked_folder(*store, picked);
        if (!folder) return fail(folder.error);
        return CommandResult::value({{"kind", "native-directory"}, {"id", folder.value->id}, {"name", folder.value->name}});
      },
      std::move(reply), nullptr, std::string(copy_code::kPermission));
}

void copy_choose(const std::shared_ptr<CopyStore>& store, const std::function<GtkWindow*()>& parent_window,
                 const Caller& caller, Reply reply) {
  if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
#ifdef MIRL_TEST_BUILD
  // End-to-end tests cannot drive the desktop's picker: the test build may
  // take the pick from the environment, an empty value standing for a
  // cancelled picker.
  if (const char* picked = std::getenv("MIRL_TEST_COPY_FOLDER")) {
    if (!*picked) return reply(CommandResult::null());
    return grant_in_background(store, picked, std::move(reply));
  }
#endif
  // The picker answers after this function has returned, so the callback holds its own copies of
  // the store pointer and the reply. A cancelled pick answers null, which lets the page tell it
  // apart from a refused folder.
  pick_copy_folder(parent_window ? parent_window() : nullptr, [store, reply](PickedFolder picked) {
    if (picked.cancelled) return reply(CommandResult::null());
    if (!picked.path) return reply(fail(copy_code::kPermission));
    grant_in_background(store, std::move(*picked.path), reply);
  });
}

void copy_permission(const std::shared_ptr<CopyStore>& store, const Caller& caller, const nlohmann::json& args,
                     Reply reply) {
  const std::string* id = string_arg(args, "id");
  if (!store || !is_main_page(caller) || !id) return reply(fail(copy_code::kPermission));
  // A grant that does not resolve answers false and not an error; the error above is kept for a
  // wrong caller, a missing store or an absent id.
  run_blocking([store, id = *id](GCancellable*) { return CommandResult::value(static_cast<bool>(store->resolve_grant(id))); },
               std::move(reply), nullptr, std::string(copy_code::kPermission));
}

void copy_forget(const std::shared_ptr<CopyStore>& store, const Caller& caller, const nlohmann::json& args,
                 Reply reply) {
  const std::string* id = string_arg(args, "id");
  if (!store || !is_main_page(caller) || !id) return reply(fail(copy_code::kPermission));
  run_blocking(
      [store, id = *id](GCancellable*) {
        auto forgotten = store->forget_grant(id);
        return forgotten ? CommandResult::null() : fail(forgotten.error);
      },
      std::move(reply), nullptr, std::string(copy_code::kPermission));
}

// Answers at once: it only touches the write state, so it can stop a write
// running on another thread.
void copy_cancel(const std::shared_ptr<CopyStore>& store, const Caller& caller, const nlohmann::json& args,
                 Reply reply) {
  if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
  const std::string* request_id = string_arg(args, "requestId");
  if (!request_id || !is_uuid_text(*request_id)) return reply(fail(copy_code::kFileInvalid));
  auto cancelled = store->cancel(*request_id);
  reply(cancelled ? CommandResult::null() : fail(cancelled.error));
}

void copy_write(const std::shared_ptr<CopyStore>& store, const Caller& caller, const nlohmann::json& args,
                Reply reply) {
  if (!store || !is_main_page(caller)) return reply(fail(copy_code::kPermission));
  const std::string* id = string_arg(args, "id");
  const std::string* request_id = string_arg(args, "requestId");
  const std::string* ciphertext = string_arg(args, "ciphertext");
  // All three texts are checked before begin_write, so a malformed request never registers a write
  // that would have to be ended.
  if (!id || !is_grant_id(*id) || !request_id || !is_uuid_text(*request_id) || !ciphertext) {
    return reply(fail(copy_code::kFileInvalid));
  }
  // From here on the request is registered as running, and every later way out has to call
  // end_write for the same id.
  auto flag = store->begin_write(*request_id, *id);
  if (!flag) return reply(fail(flag.error));
  // The write's first checks, made here so an oversized text is never copied.
  auto slot = slot_arg(args);
  if (!slot || ciphertext->size() > kMaxCopyTextChars) {
    // No background work will start on this path, so the registration is undone here before the
    // page gets its answer.
    store->end_write(*request_id);
    return reply(fail(copy_code::kFileInvalid));
  }
  // The write's cancellable is the request's own: copy_cancel cancels it.
  GCancellable* cancellable = flag.value->get();
  // The work owns the flag, which keeps the raw cancellable usable while it runs. That pointer is
  // fetched beforehand because the capture moves the flag's value away. The lambda is mutable so
  // that the captured text can be moved into write_copy without a second copy.
  run_blocking(
      [store, id = *id, request_id = *request_id, slot = *slot, text = *ciphertext,
       flag = std::move(*flag.value)](GCancellable* c) mutable {
        CommandResult result;
        // An exception becomes an ordinary failure result, so control still reaches end_write
        // below and the request does not stay registered.
        try {
          auto written = write_copy(*store, id, slot, std::move(text), c);
          result = written ? CommandResult::value({{"sha256", written.value->sha256}, {"bytes", written.value->bytes}})
                           : fail(written.error);
        } catch (...) {
          result = fail(copy_code::kReadbackFailed);
        }
        // Before the answer, so the page's next write never finds this one running.
        store->end_write(request_id);
        return result;
      },
      std::move(reply), cancellable, std::string(copy_code::kReadbackFailed));
}

}  // namespace

// Each handler captures the shared pointer, so the store lives as long as the command table does.
// The parent window is passed as a function and looked up only when a picker is about to open.
std::vector<CommandSpec> copy_commands(std::shared_ptr<CopyStore> store, std::function<GtkWindow*()> parent_window) {
  using nlohmann::json;
  return {
      {"copy_choose", {},
       [store, parent_window](const Caller& c, const json&, Reply r) { copy_choose(store, parent_window, c, std::move(r)); }},
      {"copy_permission", {{"id", ArgType::String}},
       [store](const Caller& c, const json& a, Reply r) { copy_permission(store, c, a, std::move(r)); }},
      {"copy_forget", {{"id", ArgType::String}},
       [store](const Caller& c, const json& a, Reply r) { copy_forget(store, c, a, std::move(r)); }},
      {"copy_cancel", {{"requestId", ArgType::String}},
       [store](const Caller& c, const json& a, Reply r) { copy_cancel(store, c, a, std::move(r)); }},
      {"copy_write",
       {{"id", ArgType::String}, {"requestId", ArgType::String}, {"slot", ArgType::Integer},
        {"ciphertext", ArgType::String}},
       [store](const Caller& c, const json& a, Reply r) { copy_write(store, c, a, std::move(r)); }},
  };
}

}  // namespace mirl
