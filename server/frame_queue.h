// A first-in first-out list of frames that costs nothing while empty.
#pragma once

#include <cstddef>
#include <vector>

#include "frame.h"

namespace mirl::server {

/// std::deque allocates a block up front; thousands of idle connections each
/// holding two of them would cost more than the connections themselves.
class FrameQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  const FramePtr& at(std::size_t i) const { return items_[head_ + i]; }
  void push(FramePtr f) { items_.push_back(std::move(f)); }
  /// Forgets the first `n`.
  void pop(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) items_[head_ + i].reset();
    head_ += n;
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
      if (items_.capacity() > 256) items_.shrink_to_fit();
    } else if (head_ > 64 && head_ * 2 > items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  void clear() { pop(size()); }
  /// Forgets all but the first `n`.
  void keep_first(std::size_t n) {
    if (n >= size()) return;
    items_.resize(head_ + n);
  }

 private:
  std::vector<FramePtr> items_;
  std::size_t head_ = 0;
};

}  // namespace mirl::server
