// Owners for the GDI and user objects the host makes: each releases its object
// once on every way out and leaves the thread's last error as it found it, so
// that a failure's one-line message still says why.
#pragma once

#include <windows.h>

#include <utility>

namespace host {

template <typename Handle, typename Release>
class Owned {
 public:
  explicit Owned(Handle handle = nullptr) : handle(handle) {}
  Owned(Owned&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned& operator=(Owned&&) = delete;
  ~Owned() {
    if (handle == nullptr) return;
    const DWORD error = GetLastError();
    Release{}(handle);
    SetLastError(error);
  }
  Handle get() const { return handle; }
  explicit operator bool() const { return handle != nullptr; }

 private:
  Handle handle;
};

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DeleteDeviceContext {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct DestroyIconHandle {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct DestroyCursorHandle {
  void operator()(HCURSOR cursor) const { DestroyCursor(cursor); }
};

using DcOwner = Owned<HDC, DeleteDeviceContext>;
using BitmapOwner = Owned<HBITMAP, DeleteGdiObject>;
using BrushOwner = Owned<HBRUSH, DeleteGdiObject>;
using IconOwner = Owned<HICON, DestroyIconHandle>;
using CursorOwner = Owned<HCURSOR, DestroyCursorHandle>;
using PenOwner = Owned<HPEN, DeleteGdiObject>;

// A window's (or, for no window, the screen's) device context from GetDC,
// given back to that window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window(window), dc(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc == nullptr) return;
    const DWORD error = GetLastError();
    ReleaseDC(window, dc);
    SetLastError(error);
  }
  HDC get() const { return dc; }

 private:
  HWND window;
  HDC dc;
};

// An object selected into a device context until the end of the scope, when
// the one it replaced goes back (before the context or the object is freed,
// if the owners are declared first).
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc(dc), previous(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (previous != nullptr) SelectObject(dc, previous);
  }

 private:
  HDC dc;
  HGDIOBJ previous;
};

}  // namespace host
