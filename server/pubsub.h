// What travels between nodes through Redis, and how Redis's pub/sub replies read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct redisReply;
struct redisReplyObjectFunctions;

namespace mirl::server {

/// Channel prefix: "mirl:relay:" + room.
inline constexpr std::string_view kChannelPrefix = "mirl:relay:";
/// Version byte at the start of every relayed payload.
inline constexpr std::uint8_t kRelayedVersion = 1;
/// Random bytes naming a node, so it can skip its own publications.
inline constexpr std::size_t kNodeIdBytes = 16;

using NodeId = std::array<std::uint8_t, kNodeIdBytes>;

std::string channel_of(std::string_view room);

/// The room a channel names, when it is one of ours.
std::optional<std::string_view> room_of_channel(std::string_view channel);

/// A whole PUBLISH command in the Redis protocol, ready to hand to the
/// connection: version byte, node id, then the frame.
std::string publish_command(std::string_view room, const NodeId& node, std::string_view frame);

/// One frame that came from another node.
struct RelayedFrame {
  std::string_view room;
  std::string_view frame;
};

/// What a reply on the subscriber connection is.
struct PubsubEvent {
  enum Kind { message, subscribed, unsubscribed, other } kind = other;
  std::string_view channel;
  std::string_view payload;  // for messages
};

/// The most elements any reply the relay asks for can hold (a pub/sub message has 3).
inline constexpr int kMaxReplyElements = 16;

/// Reply builders for the Redis reader that refuse longer arrays: a broken or
/// hostile server could otherwise make the reader allocate gigabytes for a
/// count it never sends. The reader then fails and the link goes down.
redisReplyObjectFunctions* bounded_reply_functions();

/// Frees a reply made by those builders.
void free_bounded_reply(void* reply);

/// Reads a reply of the subscriber connection; anything unexpected is `other`.
PubsubEvent classify_reply(const redisReply* reply);

/// The frame a message carries, when its channel is a room, its payload
/// starts with our version byte and a node id other than `self`, and the
/// frame is within the relay's bound. Anything else is ignored.
std::optional<RelayedFrame> relayed_frame(const PubsubEvent& event, const NodeId& self);

}  // namespace mirl::server
