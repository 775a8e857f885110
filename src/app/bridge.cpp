/*
 * Turns string messages posted by the page into calls of registered commands. attach injects two
 * scripts and connects on_message, which wraps WebKit's reply handle and passes the text to
 * dispatch. dispatch checks the record's shape, token, frame address, command name and arguments,
 * in that order, before a handler runs. The result travels back as a main-loop job that ends in
 * PendingReply. The signal's data holds a bare pointer to the Bridge, so the Bridge must stay at
 * its address while messages can arrive.
 */
#include "app/bridge.h"

#include <string.h>

#include <memory>

#include "base/json_strict.h"
#include "page_scripts.h"

namespace mirl {
namespace {

constexpr const char* kHandlerName = "mirl";
// No page script can run in this world, so nothing but the bridge's own
// top-frame script ever sees the handler: the frame of every call is named.
constexpr const char* kBridgeWorld = "mirl-bridge";
// One text answers a non-string message, a malformed record, a wrong token and a foreign frame
// alike, so the caller cannot tell which check refused it.
constexpr const char* kUnauthorized = "Unauthorized bridge call";
// WebKit reads this list up to the null pointer, so the terminator must stay last.
const char* const kOwnPages[] = {"app://localhost/*", nullptr};

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::Boolean: return "boolean";
    case ArgType::String: return "string";
    case ArgType::Integer: return "integer";
  }
  return "value";
}

// For Integer, 3 fits but 3.0 does not, as the JSON library stores it as a float. A JSON null fits
// no type, so an optional argument must be left out rather than sent as null.
bool has_type(const nlohmann::json& v, ArgType t) {
  switch (t) {
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::String: return v.is_string();
    case ArgType::Integer: return v.is_number_integer();
  }
  return false;
}

// Constant time, so the page cannot learn the token byte by byte.
bool same_token(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differences gather in one byte and the loop has no early exit, so its length does not depend
  // on where the first mismatch lies.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Values go in verbatim, without escaping, so they must already suit their place in the script.
// The search resumes behind each inserted value, so a value that contains its own placeholder
// cannot loop forever.
std::string fill(std::string_view script, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out(script);
  for (const auto& [placeholder, value] : values)
    for (auto at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + value.size()))
      out.replace(at, placeholder.size(), value);
  return out;
}

// Scrubs a text that held a secret before its memory goes back to the heap.
void wipe(std::string& text) {
  // explicit_bzero is not optimised away as a plain memset may be. It must come before clear(),
  // which sets the size to 0.
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// Keeps a call's reply handle and its JavaScript context until the command
// answers, possibly long after the signal handler returned.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(GRef<JSCContext>::share(context)) {}
  // A copy would release the same reply reference twice.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }

  // Success reaches the page as a JavaScript string, whatever the text contains; failure rejects
  // the promise the page is waiting on.
  void answer(const CommandResult& result) {
    if (result.ok) {
      g_autoptr(JSCValue) v = jsc_value_new_string(context_.get(), result.text.c_str());
      webkit_script_message_reply_return_value(reply_, v);
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.text.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  GRef<JSCContext> context_;
};

// What the message handler needs; owned by its signal closure.
struct HandlerData {
  const Bridge* bridge;
  GWeakRef view;  // the content manager may outlive the view
  std::string label;

  HandlerData(const Bridge* b, WebKitWebView* v, std::string l) : bridge(b), label(std::move(l)) {
    // GLib remembers the address of this weak reference, so the record must not move; it is
    // created with new and stays there until its closure deletes it.
    g_weak_ref_init(&view, v);
  }
  ~HandlerData() { g_weak_ref_clear(&view); }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer user) {
  auto* data = static_cast<HandlerData*>(user);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, kUnauthorized);
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(value);
  // Gives a strong reference, or null once the view is gone; it keeps the view alive while its
  // address is read.
  g_autoptr(WebKitWebView) view = static_cast<WebKitWebView*>(g_weak_ref_get(&data->view));
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;

  // Shared because the reply callback is copied on its way through dispatch; the last copy to go
  // releases WebKit's handle. The caller's frame stays empty here and is filled in by dispatch.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  data->bridge->dispatch(text ? std::string_view(text) : std::string_view(), Caller{data->label, uri ? uri : "", {}},
                         [pending](CommandResult result) { pending->answer(result); });
  return TRUE;
}

// A null world selects the page's main world. Both forms run in the top frame at document start,
// ahead of the page's own scripts.
void add_script(WebKitUserContentManager* manager, std::string source, const char* world) {
  g_autoptr(WebKitUserScript) script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, kOwnPages, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr);
  wipe(source);
  webkit_user_content_manager_add_script(manager, script);
}

}  // namespace

// Reports the first failure in declared order. If `path` is declared a string, {"path": 3} gives
// "Invalid argument `path` for command …: expected string". Undeclared names pass here and are
// dropped later in dispatch.
std::string check_arguments(const CommandSpec& spec, const nlohmann::json& args) {
  if (!args.is_object()) return "Invalid arguments for command " + spec.name;
  for (const ArgSpec& a : spec.args) {
    auto it = args.find(a.name);
    if (it == args.end()) {
      if (a.optional) continue;
      return std::string("Missing argument `") + a.name + "` for command " + spec.name;
    }
    if (!has_type(*it, a.type))
      return std::string("Invalid argument `") + a.name + "` for command " + spec.name + ": expected " +
             type_name(a.type);
  }
  return {};
}

Bridge::Bridge(std::vector<CommandSpec> commands, std::string token, std::string nonce, PageKey key)
    : token_(std::move(token)), nonce_(std::move(nonce)), key_(std::move(key)) {
  for (auto& c : commands) {
    // The key is copied out before the spec is moved. emplace keeps the first entry, so a second
    // command of the same name is ignored.
    std::string name = c.name;
    commands_.emplace(std::move(name), std::move(c));
  }
}

Bridge::~Bridge() { wipe(key_.secret); }

std::string Bridge::page_script() const {
  return fill(kBridgePageScript, {{"@MIRL_NONCE@", nonce_}, {"@MIRL_PROTECTION@", key_.protection}});
}

// Reads the secret that attach wipes, so after attach the script comes out with an empty one.
std::string Bridge::world_script() const {
  return fill(kBridgeWorldScript, {{"@MIRL_NONCE@", nonce_}, {"@MIRL_TOKEN@", token_}, {"@MIRL_SECRET@", key_.secret}});
}

// Meant for one call per bridge: the world script needs the secret, and the wipe below leaves none
// for a second view.
void Bridge::attach(WebKitWebView* view, std::string label) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  add_script(manager, page_script(), nullptr);
  add_script(manager, world_script(), kBridgeWorld);
  // The secret now lives in the world script only.
  wipe(key_.secret);
  // Connected before the handler is registered, so no message can arrive unheard. The part after
  // "::" must equal kHandlerName.
  gulong id = g_signal_connect_data(
      manager, "script-message-with-reply-received::mirl", G_CALLBACK(on_message),
      new HandlerData(this, view, std::move(label)), [](gpointer d, GClosure*) { delete static_cast<HandlerData*>(d); },
      G_CONNECT_DEFAULT);
  messages_ = SignalConnection(manager, id);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, kBridgeWorld);
}

void Bridge::dispatch(std::string_view message, Caller caller, Reply answer) const {
  // Answers always travel back through the main loop, whichever thread replies.
  auto reply = [answer = std::move(answer)](CommandResult result) {
    auto* job = new std::pair<Reply, CommandResult>(answer, std::move(result));
    // The null context is the main one. A thread that already owns it runs the job at once; from
    // another thread it is queued. The last callback frees the job either way.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* j = static_cast<std::pair<Reply, CommandResult>*>(p);
          j->first(std::move(j->second));
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::pair<Reply, CommandResult>*>(p); });
  };

  // The bridge world sends exactly {token, frame, command, arguments}.
  auto call = parse_json_strict(message);
  // Four entries here, plus the four names found below, leave no room for an extra key.
  if (!call || !call->is_object() || call->size() != 4) return reply(CommandResult::error(kUnauthorized));
  auto token = call->find("token");
  auto frame = call->find("frame");
  auto command = call->find("command");
  auto arguments = call->find("arguments");
  if (token == call->end() || !token->is_string() || !same_token(token->get_ref<const std::string&>(), token_) ||
      frame == call->end() || !frame->is_string() || command == call->end() || arguments == call->end())
    return reply(CommandResult::error(kUnauthorized));
  caller.frame = std::move(frame->get_ref<std::string&>());
  // Whatever the frame's address, a call from off the application origin is
  // no call of the page's.
  if (!is_application_address(caller.frame)) return reply(CommandResult::error(kUnauthorized));
  // From here on the call is authenticated, so the errors may say what went wrong.
  if (!command->is_string()) return reply(CommandResult::error("Invalid command name"));

  const std::string& name = command->get_ref<const std::string&>();
  auto it = commands_.find(name);
  if (it == commands_.end()) return reply(CommandResult::error("Command " + name + " not found"));
  if (std::string failure = check_arguments(it->second, *arguments); !failure.empty())
    return reply(CommandResult::error(failure));
  // The declared arguments, moved out of the call: a long text is never copied.
  nlohmann::json checked = nlohmann::json::object();
  // Runs after check_arguments, which needs the values still in place. An omitted optional
  // argument stays absent, so handlers must look before reading it.
  for (const ArgSpec& a : it->second.args)
    if (auto given = arguments->find(a.name); given != arguments->end()) checked[a.name] = std::move(*given);
  it->second.handler(caller, checked, reply);
}

}  // namespace mirl
