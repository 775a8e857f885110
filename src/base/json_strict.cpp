/*
 * Builds a JSON value from parser events while enforcing a depth limit, a value limit and unique
 * object keys. Each value goes through one insertion step that attaches it to the innermost open
 * container, and a handler that returns false ends the whole parse. The finished tree is moved out
 * only after the parser has accepted the entire text.
 */
#include "base/json_strict.h"

#include <set>
#include <string>
#include <vector>

namespace mirl {
namespace {

// Builds the value like nlohmann's DOM parser but remembers the keys of every
// open object, so a repeated key fails the whole parse instead of winning.
class StrictSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit StrictSax(JsonLimits limits) : limits_(limits) {}
  nlohmann::json root;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(v); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    // Depth is tested before the object is built: with a limit of 16, sixteen containers may be
    // open and the seventeenth is refused.
    if (stack_.size() >= limits_.depth || !put(nlohmann::json::object())) return false;
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& k) override {
    if (!keys_.back().insert(k).second) return false;
    pending_key_ = k;
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return stack_.size() < limits_.depth && put(nlohmann::json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  JsonLimits limits_;
  std::size_t members_ = 0;
  // Points into the tree under root. A container gains a new element only once its earlier
  // children are closed and popped, so growth that relocates elements leaves no stale pointer
  // here.
  std::vector<nlohmann::json*> stack_;
  // Holds one set per open object and none for arrays, so it can be shorter than stack_.
  std::vector<std::set<std::string>> keys_;
  std::string pending_key_;

  template <typename V>
  bool put(V&& v) {
    // Containers count as well as scalars, but keys do not: [1,2] uses three.
    if (++members_ > limits_.members) return false;
    nlohmann::json* slot;
    if (stack_.empty()) {
      root = std::forward<V>(v);
      slot = &root;
    } else if (stack_.back()->is_array()) {
      stack_.back()->push_back(std::forward<V>(v));
      slot = &stack_.back()->back();
    } else {
      slot = &(*stack_.back())[pending_key_];
      *slot = std::forward<V>(v);
    }
    if (slot->is_object() || slot->is_array()) stack_.push_back(slot);
    return true;
  }
};

}  // namespace

std::optional<nlohmann::json> parse_json_strict(std::string_view text, JsonLimits limits) {
  StrictSax sax(limits);
  // strict=true refuses anything but white space after the value.
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                      nlohmann::json::input_format_t::json, true);
  if (!ok) return std::nullopt;
  return std::move(sax.root);
}

}  // namespace mirl
