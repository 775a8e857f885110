// Addresses on the application origin, parsed exactly: the look-alikes an
// attacker would try all fail.
#include <string>

#include <gtest/gtest.h>

#include "base/json_strict.h"
#include "base/origin.h"

namespace {

TEST(Origin, OnlyTheApplicationOriginItself) {
  struct Case {
    const char* uri;
    bool own;
  } cases[] = {
      {"app://localhost/", true},
      {"app://localhost", true},
      {"app://localhost/index.html?x=1#y", true},
      {"app://localhost?q", true},
      {"app://localhost#f", true},
      {"app://localhost.evil/", false},
      {"app://localhost./", false},
      {"app://localhost:1/", false},
      {"app://localhost:/", false},
      {"app://user@localhost/", false},
      {"app://localhost@evil/", false},
      {"app://LOCALHOST/", false},
      {"APP://localhost/", false},
      {"app://%6cocalhost/", false},
      {"app://localhost%2f/", false},
      {"app://localhostx/", false},
      {"app:/localhost/", false},
      {"app:localhost/", false},
      {"app://localhost\\evil/", false},
      {"app://localhost /", false},
      {"app://localhost/\n", false},
      {"https://localhost/", false},
      {"blob:app://localhost/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mirl::is_application_address(c.uri), c.own) << c.uri;
  // The accepted address has 16 characters and the explicit length of 17 adds the zero byte.
  // Passed as a C string, it would end before that byte and look like the valid address.
  EXPECT_FALSE(mirl::is_application_address(std::string("app://localhost/\0", 17)));
}

// A blob address needs the exact origin and then a lowercase UUID. A fragment may follow it, but a
// further path segment may not.
TEST(Origin, OwnBlobsOnly) {
  // 36 characters with the hyphens; the substr(1) case below leaves 35 and must fail.
  const std::string id = "0f8e2c3a-1b2c-4d3e-9f00-aabbccddeeff";
  struct Case {
    std::string uri;
    bool own;
  } cases[] = {
      {"blob:app://localhost/" + id, true},
      {"blob:app://localhost/" + id + "#part", true},
      {"blob:app://localhost/0F8E2C3A-1B2C-4D3E-9F00-AABBCCDDEEFF", false},
      {"blob:app://localhost:1/" + id, false},
      {"blob:app://localhost.evil/" + id, false},
      {"blob:https://example.org/" + id, false},
      {"blob:app://localhost/" + id + "/x", false},
      {"blob:app://localhost/" + id.substr(1), false},
      {"app://localhost/" + id, false},
      {"blob:null/" + id, false},
  };
  for (const auto& c : cases) EXPECT_EQ(mirl::is_own_blob_address(c.uri), c.own) << c.uri;
}

TEST(JsonLimits, DeepOrWideInputIsRefusedBeforeItIsBuilt) {
  // nested(2) gives "[[]]": the argument is the number of arrays open at the innermost point.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(mirl::parse_json_strict(nested(16)));
  EXPECT_FALSE(mirl::parse_json_strict(nested(17)));
  // Deep enough to threaten the stack of a recursive parser, so the depth has to be checked on the
  // way down, not afterwards.
  EXPECT_FALSE(mirl::parse_json_strict(nested(200000)));
  std::string objects;
  // Builds 17 nested objects around a single number, showing that objects count towards the same
  // depth limit as arrays.
  for (int i = 0; i < 17; ++i) objects += "{\"a\":";
  objects += "1" + std::string(17, '}');
  EXPECT_FALSE(mirl::parse_json_strict(objects));

  // wide(3) gives "[0,0,0]", a flat array that tests the count of values without adding depth.
  auto wide = [](std::size_t members) {
    std::string text = "[";
    for (std::size_t i = 0; i < members; ++i) text += i ? ",0" : "0";
    return text + "]";
  };
  // The array itself is one value too.
  EXPECT_TRUE(mirl::parse_json_strict(wide(4095)));
  // 4096 zeros and the array make 4097 values, one above the default limit of 4096 that the
  // previous line just reaches.
  EXPECT_FALSE(mirl::parse_json_strict(wide(4096)));
  // Ten zeros and the array make 11 values, so a second limit of 11 admits the text and 10 refuses
  // it.
  EXPECT_TRUE(mirl::parse_json_strict(wide(10), {2, 11}));
  EXPECT_FALSE(mirl::parse_json_strict(wide(10), {2, 10}));
  // A long text is one member, however long.
  EXPECT_TRUE(mirl::parse_json_strict("{\"ciphertext\":\"" + std::string(1 << 20, 'A') + "\"}"));
}

}  // namespace
