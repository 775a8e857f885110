// RAII over GObject references and signal connections, for the places where
// g_autoptr's scope-bound cleanup does not fit (members, values moved
// between threads).
#pragma once

#include <utility>

#include <glib-object.h>

namespace mirl {

/// Owns one reference to a GObject of type T.
template <typename T>
class GRef {
 public:
  GRef() = default;
  /// Takes over a reference the caller owns (for example from a `_new` call).
  static GRef adopt(T* object) { return GRef(object); }
  /// Adds a reference of its own to an object owned elsewhere.
  static GRef share(T* object) { return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }

  GRef(const GRef& o) : object_(o.object_ ? static_cast<T*>(g_object_ref(o.object_)) : nullptr) {}
  GRef(GRef&& o) noexcept : object_(std::exchange(o.object_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(object_, o.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

/// One signal handler, disconnected when this value goes, unless its
/// instance went first (which took the handler with it).
class SignalConnection {
 public:
  SignalConnection() { g_weak_ref_init(&instance_, nullptr); }
  SignalConnection(gpointer instance, gulong id) : id_(id) { g_weak_ref_init(&instance_, instance); }
  SignalConnection(SignalConnection&& o) noexcept {
    g_weak_ref_init(&instance_, nullptr);
    take(o);
  }
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      take(o);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() {
    disconnect();
    g_weak_ref_clear(&instance_);
  }

  void disconnect() {
    if (gpointer instance = g_weak_ref_get(&instance_)) {
      if (id_ && g_signal_handler_is_connected(instance, id_)) g_signal_handler_disconnect(instance, id_);
      g_object_unref(instance);
    }
    id_ = 0;
    g_weak_ref_set(&instance_, nullptr);
  }

 private:
  void take(SignalConnection& o) {
    gpointer instance = g_weak_ref_get(&o.instance_);
    g_weak_ref_set(&instance_, instance);
    if (instance) g_object_unref(instance);
    id_ = std::exchange(o.id_, 0);
    g_weak_ref_set(&o.instance_, nullptr);
  }

  GWeakRef instance_;
  gulong id_ = 0;
};

}  // namespace mirl
