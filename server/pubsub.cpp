/*
 * Translates between relay frames and the Redis pub/sub protocol in both directions, without
 * owning a connection. Going out, a frame is wrapped with a version byte and the node id in a
 * ready-made PUBLISH command. Coming in, hiredis builds replies through the allocators here,
 * classify_reply sorts a reply into an event, and relayed_frame accepts or drops what the event
 * carries. Events and frames are views into the reply, so they must be used before it is freed.
 */
#include "pubsub.h"

#include <hiredis/hiredis.h>

#include <cstdlib>
#include <cstring>

#include "relay_limits.h"
#include "room_name.h"

namespace mirl::server {
namespace {

bool is_string(const redisReply* r) { return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS); }

std::string_view text_of(const redisReply* r) { return std::string_view(r->str, r->len); }

// Folds `a` alone, so `b` must be given in lower case: "Message" matches "message", but an
// upper-case letter in `b` can match nothing.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// Writes the parts as one bulk string under their summed length. Since the length is stated, the
// bytes may include CR, LF or zero.
void append_bulk(std::string& out, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  out += '$';
  out += std::to_string(a.size() + b.size() + c.size());
  out += "\r\n";
  out.append(a);
  out.append(b);
  out.append(c);
  out += "\r\n";
}

// Links the new node into its parent at once, so a child whose builder fails later can still be
// reached and freed.
redisReply* create_reply(const redisReadTask* task, int type) {
  auto* r = static_cast<redisReply*>(std::calloc(1, sizeof(redisReply)));
  if (!r) return nullptr;
  r->type = type;
  if (task->parent) {
    auto* parent = static_cast<redisReply*>(task->parent->obj);
    parent->element[task->idx] = r;
  }
  return r;
}

void* create_string(const redisReadTask* task, char* str, size_t len) {
  redisReply* r = create_reply(task, task->type);
  if (!r) return nullptr;
  r->str = static_cast<char*>(std::malloc(len + 1));
  if (!r->str) return nullptr;  // the reader frees the half-built reply through its parent
  std::memcpy(r->str, str, len);
  r->str[len] = '\0';
  r->len = len;
  return r;
}

// The count is checked before the allocation: 16 passes, 17 gives null. calloc leaves unfilled
// slots null, so a partly read array can be freed.
void* create_array(const redisReadTask* task, int elements) {
  if (elements < 0 || elements > kMaxReplyElements) return nullptr;
  redisReply* r = create_reply(task, REDIS_REPLY_ARRAY);
  if (!r) return nullptr;
  if (elements > 0) {
    r->element = static_cast<redisReply**>(std::calloc(static_cast<size_t>(elements), sizeof(redisReply*)));
    if (!r->element) return nullptr;
  }
  r->elements = static_cast<size_t>(elements);
  return r;
}

void* create_integer(const redisReadTask* task, long long value) {
  redisReply* r = create_reply(task, REDIS_REPLY_INTEGER);
  if (r) r->integer = value;
  return r;
}

void* create_nil(const redisReadTask* task) { return create_reply(task, REDIS_REPLY_NIL); }

}  // namespace

void free_bounded_reply(void* p) {
  auto* r = static_cast<redisReply*>(p);
  if (!r) return;
  if (r->type == REDIS_REPLY_ARRAY && r->element) {
    for (size_t i = 0; i < r->elements; ++i) free_bounded_reply(r->element[i]);
    std::free(r->element);
  }
  std::free(r->str);
  std::free(r);
}

// The table is static because the reader keeps a pointer to it for as long as the connection
// lives.
redisReplyObjectFunctions* bounded_reply_functions() {
  static redisReplyObjectFunctions functions{create_string, create_array, create_integer, create_nil,
                                              free_bounded_reply};
  return &functions;
}

std::string channel_of(std::string_view room) { return std::string(kChannelPrefix) + std::string(room); }

std::optional<std::string_view> room_of_channel(std::string_view channel) {
  if (!channel.starts_with(kChannelPrefix)) return std::nullopt;
  std::string_view room = channel.substr(kChannelPrefix.size());
  if (!is_room_name(room)) return std::nullopt;
  return room;
}

// For room "abc" and a 5-byte frame the channel is announced as $14 (11 + 3) and the payload as
// $22 (1 + 16 + 5).
std::string publish_command(std::string_view room, const NodeId& node, std::string_view frame) {
  std::string out;
  out.reserve(frame.size() + 96);
  out += "*3\r\n";
  append_bulk(out, "PUBLISH");
  append_bulk(out, kChannelPrefix, room);
  char header[1 + kNodeIdBytes];
  header[0] = static_cast<char>(kRelayedVersion);
  std::memcpy(header + 1, node.data(), kNodeIdBytes);
  append_bulk(out, std::string_view(header, sizeof header), frame);
  return out;
}

// The event starts as `other` and keeps that kind on each early return. An unsubscribe reply with
// a nil channel also ends up there.
PubsubEvent classify_reply(const redisReply* reply) {
  PubsubEvent event;
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements < 2 || !reply->element) return event;
  const redisReply* kind = reply->element[0];
  const redisReply* channel = reply->element[1];
  if (!is_string(kind) || !is_string(channel)) return event;
  std::string_view k = text_of(kind);
  if (iequals(k, "message") && reply->elements == 3 && is_string(reply->element[2])) {
    event.kind = PubsubEvent::message;
    event.payload = text_of(reply->element[2]);
  } else if (iequals(k, "subscribe") && reply->elements == 3) {
    event.kind = PubsubEvent::subscribed;
  } else if (iequals(k, "unsubscribe") && reply->elements == 3) {
    event.kind = PubsubEvent::unsubscribed;
  } else {
    return event;
  }
  event.channel = text_of(channel);
  return event;
}

std::optional<RelayedFrame> relayed_frame(const PubsubEvent& event, const NodeId& self) {
  if (event.kind != PubsubEvent::message) return std::nullopt;
  auto room = room_of_channel(event.channel);
  if (!room) return std::nullopt;
  std::string_view p = event.payload;
  // The size test comes first so the reads of the version and the id stay inside the payload.
  // Exactly 17 bytes is accepted and gives an empty frame.
  if (p.size() < 1 + kNodeIdBytes || static_cast<std::uint8_t>(p[0]) != kRelayedVersion) return std::nullopt;
  // Redis also delivers a node's publication back to that node if it is subscribed; without this
  // test its own frames would be broadcast here again.
  if (std::memcmp(p.data() + 1, self.data(), kNodeIdBytes) == 0) return std::nullopt;
  std::string_view frame = p.substr(1 + kNodeIdBytes);
  if (frame.size() > kMaxFrameBytes) return std::nullopt;
  return RelayedFrame{*room, frame};
}

}  // namespace mirl::server
