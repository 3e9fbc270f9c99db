// Small COM helpers for the WebView2 interfaces, in place of WRL, which
// MinGW-w64 lacks: an owning interface pointer, the interface identifiers by
// type (GCC has no __uuidof for these interfaces), and callback objects that
// implement a WebView2 handler interface with a function.
#pragma once

#include <objbase.h>
#include <unknwn.h>

#include <WebView2.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace dovrel::windows {

// The IID of an interface type, from the SDK's IID_ constants.
template <typename Interface>
struct InterfaceId;

#define DOVREL_INTERFACE_ID(Interface)                  \
  template <>                                           \
  struct InterfaceId<Interface> {                       \
    static const IID& get() { return IID_##Interface; } \
  }

DOVREL_INTERFACE_ID(IUnknown);
DOVREL_INTERFACE_ID(ICoreWebView2);
DOVREL_INTERFACE_ID(ICoreWebView2_11);
DOVREL_INTERFACE_ID(ICoreWebView2Controller);
DOVREL_INTERFACE_ID(ICoreWebView2Environment);
DOVREL_INTERFACE_ID(ICoreWebView2Environment5);
DOVREL_INTERFACE_ID(ICoreWebView2EnvironmentOptions);
DOVREL_INTERFACE_ID(ICoreWebView2Settings);
DOVREL_INTERFACE_ID(ICoreWebView2Settings3);
DOVREL_INTERFACE_ID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler);
DOVREL_INTERFACE_ID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler);
DOVREL_INTERFACE_ID(ICoreWebView2WebResourceRequestedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2NavigationStartingEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2NavigationCompletedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2ContentLoadingEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2NewWindowRequestedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2WebMessageReceivedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2WindowCloseRequestedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2ProcessFailedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2BrowserProcessExitedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2ContextMenuRequestedEventHandler);
DOVREL_INTERFACE_ID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler);
DOVREL_INTERFACE_ID(ICoreWebView2ExecuteScriptCompletedHandler);
DOVREL_INTERFACE_ID(ICoreWebView2WebResourceRequestedEventArgs);
DOVREL_INTERFACE_ID(ICoreWebView2WebResourceRequest);
DOVREL_INTERFACE_ID(ICoreWebView2WebResourceResponse);
DOVREL_INTERFACE_ID(ICoreWebView2NavigationStartingEventArgs);
DOVREL_INTERFACE_ID(ICoreWebView2NewWindowRequestedEventArgs);
DOVREL_INTERFACE_ID(ICoreWebView2WebMessageReceivedEventArgs);
DOVREL_INTERFACE_ID(ICoreWebView2ContextMenuRequestedEventArgs);
DOVREL_INTERFACE_ID(ICoreWebView2ContextMenuTarget);
#undef DOVREL_INTERFACE_ID

// An owning pointer to a COM interface: one reference, released with it.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference to an existing object.
  explicit ComPtr(Interface* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Adopts a reference the caller already owns (one a COM call handed out).
  static ComPtr adopt(Interface* object) {
    ComPtr owned;
    owned.object_ = object;
    return owned;
  }

  void reset() {
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }
  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For a COM call that hands out a reference: releases what is held first.
  Interface** put() {
    reset();
    return &object_;
  }

  // The same object seen through another of its interfaces, or none.
  template <typename Other>
  ComPtr<Other> as() const {
    ComPtr<Other> other;
    if (object_ != nullptr) {
      object_->QueryInterface(InterfaceId<Other>::get(), reinterpret_cast<void**>(other.put()));
    }
    return other;
  }

 private:
  Interface* object_ = nullptr;
};

// The reference counting and QueryInterface of an object implementing the
// interfaces Interfaces...; the object is deleted with its last reference.
template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((*object == nullptr && iid == InterfaceId<Interfaces>::get()
            ? (void)(*object = static_cast<Interfaces*>(this))
            : (void)0),
       ...);
    }
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  template <typename Head, typename...>
  struct FirstOf {
    using type = Head;
  };
  using First = typename FirstOf<Interfaces...>::type;
  std::atomic<ULONG> references_{1};
};

// Makes a COM object and hands its first reference to a ComPtr.
template <typename Object, typename... Arguments>
ComPtr<Object> make_com(Arguments&&... arguments) {
  return ComPtr<Object>::adopt(new Object(std::forward<Arguments>(arguments)...));
}

namespace detail {
template <typename Method>
struct InvokeOf;
template <typename Interface, typename... Arguments>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Arguments...)> {
  using Function = std::function<HRESULT(Arguments...)>;
  template <typename Self>
  struct Implementation : ComObject<Interface> {
    explicit Implementation(Function function) : function_(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
      return function_ ? function_(arguments...) : S_OK;
    }
    Function function_;
  };
};
}  // namespace detail

// A handler object of a WebView2 callback interface (one Invoke method) that
// calls a function: callback<ICoreWebView2NavigationStartingEventHandler>(
// [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) { ... }).
template <typename Handler, typename Function>
ComPtr<Handler> callback(Function function) {
  using Invoke = detail::InvokeOf<decltype(&Handler::Invoke)>;
  using Object = typename Invoke::template Implementation<Handler>;
  auto* object = new Object(typename Invoke::Function(std::move(function)));
  return ComPtr<Handler>::adopt(object);
}

// A text the WebView2 runtime handed out (CoTaskMemAlloc), freed with it.
class CoText {
 public:
  CoText() = default;
  ~CoText() { CoTaskMemFree(text_); }
  CoText(const CoText&) = delete;
  CoText& operator=(const CoText&) = delete;
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring value() const { return text_ != nullptr ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

// A copy of a text for the runtime to own and free (an out parameter of ours).
inline HRESULT hand_out_text(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

}  // namespace dovrel::windows
