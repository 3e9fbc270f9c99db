// Owning handles for GLib and GObject values: each releases its value with
// the matching free function when it goes out of scope.
#pragma once

#include <glib-object.h>

#include <memory>

namespace dovrel {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// A GObject held by one reference.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

using GCharPtr = std::unique_ptr<gchar, GFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A GError filled in by a call through `out()`.
class GErrorPtr {
 public:
  GError** out() { return &error_; }
  GError* operator->() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (error_ != nullptr) g_error_free(error_);
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace dovrel
