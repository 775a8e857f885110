// A token bucket that may run into debt: the work is done, then paid for.
#pragma once

#include <algorithm>
#include <chrono>

namespace mirl::server {

/// Rate limiter; a default-constructed bucket never limits.
class TokenBucket {
 public:
  using clock = std::chrono::steady_clock;

  TokenBucket() = default;
  /// `rate` tokens per second, at most `capacity` saved up; starts full.
  TokenBucket(double rate, double capacity, clock::time_point now)
      : rate_(rate), capacity_(capacity), tokens_(capacity), at_(now) {}

  bool unlimited() const { return rate_ <= 0; }

  /// Takes `n` tokens when they are there.
  bool try_take(double n, clock::time_point now) {
    if (unlimited()) return true;
    refill(now);
    if (tokens_ < n) return false;
    tokens_ -= n;
    return true;
  }

  /// Takes `n` tokens even into debt; answers how long until the debt is paid.
  clock::duration take(double n, clock::time_point now) {
    if (unlimited()) return clock::duration::zero();
    refill(now);
    tokens_ -= n;
    if (tokens_ >= 0) return clock::duration::zero();
    return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(-tokens_ / rate_));
  }

  /// True when the bucket is full again, so its owner may forget it.
  bool full(clock::time_point now) {
    if (unlimited()) return true;
    refill(now);
    return tokens_ >= capacity_;
  }

 private:
  void refill(clock::time_point now) {
    if (now <= at_) return;
    double seconds = std::chrono::duration<double>(now - at_).count();
    tokens_ = std::min(capacity_, tokens_ + seconds * rate_);
    at_ = now;
  }

  double rate_ = 0;
  double capacity_ = 0;
  double tokens_ = 0;
  clock::time_point at_{};
};

}  // namespace mirl::server
