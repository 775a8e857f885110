#include "app/bridge.h"

#include <memory>

#include "base/json_strict.h"

namespace mirl {
namespace {

constexpr const char* kHandlerName = "mirl";

const char* type_name(ArgType t) {
  switch (t) {
    case ArgType::Boolean: return "boolean";
    case ArgType::String: return "string";
    case ArgType::Integer: return "integer";
  }
  return "value";
}

bool has_type(const nlohmann::json& v, ArgType t) {
  switch (t) {
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::String: return v.is_string();
    case ArgType::Integer: return v.is_number_integer();
  }
  return false;
}

// Constant time, so the page cannot learn the token byte by byte.
bool same_token(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Keeps a call's reply handle and its JavaScript context until the command
// answers, possibly long after the signal handler returned.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(GRef<JSCContext>::share(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }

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
    g_weak_ref_init(&view, v);
  }
  ~HandlerData() { g_weak_ref_clear(&view); }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer user) {
  auto* data = static_cast<HandlerData*>(user);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "Invalid bridge call");
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(value);
  g_autoptr(WebKitWebView) view = static_cast<WebKitWebView*>(g_weak_ref_get(&data->view));
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  Caller caller{data->label, uri ? uri : ""};

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  data->bridge->dispatch(text ? text : "", caller, [pending](CommandResult result) { pending->answer(result); });
  return TRUE;
}

}  // namespace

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

Bridge::Bridge(std::vector<CommandSpec> commands, std::string token) : token_(std::move(token)) {
  for (auto& c : commands) {
    std::string name = c.name;
    commands_.emplace(std::move(name), std::move(c));
  }
}

std::string Bridge::script() const {
  // Captured before any page script runs, so later changes to these
  // built-ins cannot observe the token or alter the calls.
  return "(() => {"
         " const handler = window.webkit.messageHandlers." + std::string(kHandlerName) + ";"
         " const post = handler.postMessage.bind(handler);"
         " const stringify = JSON.stringify; const parse = JSON.parse;"
         " const token = '" + token_ + "';"
         " const invoke = (command, args) => {"
         "   if (typeof command !== 'string') return Promise.reject('Invalid command name');"
         "   if (args !== undefined && (args === null || typeof args !== 'object' || Array.isArray(args)))"
         "     return Promise.reject('Invalid arguments for command ' + command);"
         "   let text;"
         "   try { text = stringify({ token, command, arguments: args === undefined ? {} : args }); }"
         "   catch (e) { return Promise.reject('Invalid arguments for command ' + command); }"
         "   return post(text).then((r) => parse(r), (e) => {"
         "     throw (e && typeof e.message === 'string') ? e.message : String(e); });"
         " };"
         " Object.defineProperty(globalThis, '__MIRL_HOST__', {"
         "   value: Object.freeze({ invoke }), writable: false, configurable: false });"
         "})();";
}

void Bridge::attach(WebKitWebView* view, std::string label) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  gulong id = g_signal_connect_data(
      manager, "script-message-with-reply-received::mirl", G_CALLBACK(on_message),
      new HandlerData(this, view, std::move(label)), [](gpointer d, GClosure*) { delete static_cast<HandlerData*>(d); },
      G_CONNECT_DEFAULT);
  messages_ = SignalConnection(manager, id);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

void Bridge::dispatch(const std::string& message, const Caller& caller, Reply answer) const {
  // Answers always travel back through the main loop, whichever thread replies.
  auto reply = [answer = std::move(answer)](CommandResult result) {
    auto* job = new std::pair<Reply, CommandResult>(answer, std::move(result));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* j = static_cast<std::pair<Reply, CommandResult>*>(p);
          j->first(std::move(j->second));
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::pair<Reply, CommandResult>*>(p); });
  };

  auto call = parse_json_strict(message);
  if (!call || !call->is_object() || !(*call)["token"].is_string() ||
      !same_token((*call)["token"].get<std::string>(), token_)) {
    reply(CommandResult::error("Unauthorized bridge call"));
    return;
  }
  const auto& c = *call;
  if (!c.contains("command") || !c["command"].is_string()) {
    reply(CommandResult::error("Invalid command name"));
    return;
  }
  std::string name = c["command"].get<std::string>();
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(CommandResult::error("Command " + name + " not found"));
    return;
  }
  nlohmann::json args = c.contains("arguments") ? c["arguments"] : nlohmann::json::object();
  if (std::string failure = check_arguments(it->second, args); !failure.empty()) {
    reply(CommandResult::error(failure));
    return;
  }
  nlohmann::json checked = nlohmann::json::object();
  for (const ArgSpec& a : it->second.args)
    if (args.contains(a.name)) checked[a.name] = args[a.name];
  it->second.handler(caller, checked, reply);
}

}  // namespace mirl
