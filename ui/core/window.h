// Window: the framework's native window. It owns one window handle, the
// root control of a control tree and the render context the tree is painted
// into, and turns the handle's messages into events for the controls
// (mouse, keyboard, input method, touch, pointer). It keeps the focus, hover
// and capture state, the names of its controls, its option groups, its
// message filters, its shadow settings and its default font.
//
// Ownership: whoever made the window owns the window object (the
// skin-driven window base deletes itself once its handle is gone). The
// window owns its root, and each box owns its items (box.h). Who deletes a
// control, and when:
//  - a control never added anywhere: its std::unique_ptr, when it ends;
//  - a box's item: its box, when the box is deleted;
//  - an item removed from a box, or a root replaced by SetRoot: the
//    deferred deletion (event_dispatch.h), when this window's
//    kWmDeleteDeferred arrives; removed from a box without a window (or
//    with deferred delete off) it is deleted at once;
//  - an item detached from a box (Box::Detach): the std::unique_ptr it was
//    handed back in;
//  - the root and the controls still waiting, when the window is deleted.
// No control is ever deleted while an event is being dispatched: such a
// deletion waits for the end of the outermost dispatch, so a handler may
// remove its own control or destroy the window.
// A window object can live without a handle: then it is only the control
// tree's bookkeeping. UI thread only, like every control: a window is bound
// to the thread that made it, and its operations check it.
//
// A window is made of parts it holds, each with its own files: the input
// router (focus, hover, captures, tooltips; window_input_router.h), the
// painter (window_painter.h) and the skin's window settings
// (window_skin_attributes.h). Its own operations lie in window.cc (data,
// creation, the window procedures, bookkeeping), window_input.cc (the
// message dispatch), window_frame.cc (show, close, sizes) and
// window_attributes.cc.
#ifndef UI_CORE_WINDOW_H_
#define UI_CORE_WINDOW_H_

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/callback/weak_callback.h"
#include "base/thread/thread_checker.h"
#include "ui/core/event_args.h"
#include "ui/core/window_input_router.h"
#include "ui/core/window_painter.h"
#include "ui/core/window_shadow.h"
#include "ui/core/window_skin_attributes.h"
#include "ui/util/geometry.h"

namespace ui {

class Control;
class IRenderContext;
class IUiResources;
class TimerManager;

// Sent to a window when the list of bound windows changed.
constexpr UINT kMsgWindowListChanged = 3025;
// Posted to a window for each control handed to its deferred list.
constexpr UINT kWmDeleteDeferred = WM_APP + 1;
// Posted to a window whose hovered control was hidden: the hover follows the
// cursor again without waiting for the mouse to move.
constexpr UINT kWmRecheckHover = WM_APP + 2;
// Added to a notification reflected to the child window that sent it.
constexpr UINT kReflectedMessageOffset = 0x2000;

// Sees a window's messages before the window does.
class IUIMessageFilter {
 public:
  virtual ~IUIMessageFilter() = default;
  virtual LRESULT FilterMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) = 0;
};

// A render context from the resources' factory (a fresh one of the same
// kind without resources).
std::unique_ptr<IRenderContext> MakeRenderContext(IUiResources* resources);

// A find predicate matching a non-empty name without regard to case; data
// points to the name (a wide C string).
Control* FindControlByNameProc(Control* control, void* data);

// For a top-level window about to be destroyed (and the windows it owns):
// drops the visible flag instead of hiding it. Wine's X11 driver holds a
// hide of an activated top-level window up to 2 s for a window manager's
// answer (all that time where none runs), and meanwhile the window is gone
// for input and focus while its picture stays on screen.
void LeaveScreenUnhidden(HWND hwnd);

// A pop-up has just left the screen: keys and clicks the player gave before
// `tick` (their message time) and still queued on this thread are dropped
// as the message loop takes them. They were meant for the pop-up the screen
// showed, not for whatever lies beneath it now. Moves still pass.
void DropInputMadeBefore(DWORD tick);

class Window : public virtual base::SupportWeakCallback {
 public:
  Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() override;

  // ---- Creation and the native handle ------------------------------------
  virtual std::wstring GetWindowClassName() const { return std::wstring(); }
  virtual std::wstring GetSuperClassName() const { return std::wstring(); }
  virtual UINT GetClassStyle() const { return 0; }
  // Registers the class and creates the window; null on failure.
  virtual HWND Create(HWND parent, const std::wstring& name, DWORD style, DWORD ex_style,
                      bool layered = true, const UiRect& rect = UiRect{0, 0, 0, 0});
  virtual void Close(UINT result = IDOK);
  virtual void ShowWindow(bool show = true, bool take_focus = true);
  // After WM_NCDESTROY: touch unregistered, window-close listeners told.
  virtual void OnWindowDestroyed(HWND hwnd);
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Fades the whole window in; the first paint calls it.
  virtual void ShowWithFadeIn();

  // Takes the handle's DC, a render context, touch input; joins the list.
  void BindHandle(HWND hwnd);
  HWND GetHWND() const { return hwnd_; }
  // A handle made elsewhere (tests); no binding happens.
  void SetHWND(HWND hwnd) { hwnd_ = hwnd; }
  // The surface the window paints into (the painter's).
  IRenderContext* GetRenderContext() { return painter_.GetRenderContext(); }
  // The skin's resources the window's controls draw from and a language
  // switch repaints; the window joins their list and leaves it when it
  // ends. Set before the window is created or given a root; they outlive
  // the window.
  void SetResources(IUiResources* resources);
  IUiResources* GetResources() const { return resources_; }
  // The timers behind the fades and the close delay; the process's unless
  // set (tests drive their own clock).
  void SetTimerManager(TimerManager* timers) { timers_ = timers; }
  // The bound windows, in binding order.
  static const std::vector<Window*>& GetWindowList();
  static Window* FromHWND(HWND hwnd);

  // ---- The control tree ----------------------------------------------------
  // Makes the control the root and takes it: attaches and initialises its
  // tree and fills the name map; the previous root goes to the deferred
  // deletion. False for null (the tree is then empty), and for a control
  // held already (this root, an item of a box), which is left to its holder
  // and changes nothing.
  bool SetRoot(std::unique_ptr<Control> root);
  Control* GetRoot() const { return root_.get(); }
  Control* FindControlByName(const std::wstring& name) const;
  void RegisterName(Control* control);
  // Walks a subtree and enters every non-empty name.
  void RegisterNames(Control* subtree);
  // Forgets a control in the focus, hover and capture fields, the name map
  // and the option groups (every control's destructor calls it).
  void OnControlRemoved(Control* control);
  // The control under a client point, top-most first; null when none.
  Control* FindControlAt(UiPoint pt);

  // Deferred deletion: takes a control that left the tree (forgetting it
  // here) and keeps it until kWmDeleteDeferred arrives, on which the window
  // runs DeleteDeferredControls.
  void AddDeferredDelete(std::unique_ptr<Control> control);
  void DeleteDeferredControls();
  // OnControlRemoved for every control of a subtree.
  void ForgetSubtree(Control* subtree);
  // Controls still waiting for this window's kWmDeleteDeferred.
  size_t GetDeferredDeleteCount() const;

  // ---- Events and messages -------------------------------------------------
  LRESULT RouteMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  void AddMessageFilter(IUIMessageFilter* filter);
  bool RemoveMessageFilter(IUIMessageFilter* filter);
  // Window-level listeners; only kEventWindowClose is raised.
  void AttachWindowEvent(int type, EventCallback callback);
  void NotifyWindowClose();

  // Focus, hover, captures, tooltips (window_input_router.h); the
  // operations the controls and windows use most are here as well.
  WindowInputRouter& GetInput() { return input_; }
  UiPoint GetLastMousePos() const { return input_.GetLastMousePos(); }
  Control* GetFocusControl() const { return input_.GetFocusControl(); }
  Control* GetHoverControl() const { return input_.GetHoverControl(); }
  void OnControlHidden(Control* control) { input_.OnControlHidden(control); }
  void OnToolTipChanged(Control* control) { input_.OnToolTipChanged(control); }
  bool IsMouseCaptured() const { return input_.IsMouseCaptured(); }
  void SetFocusControl(Control* control) { input_.SetFocusControl(control); }
  bool FocusNextTabStop(bool forward = true) { return input_.FocusNextTabStop(forward); }
  HWND GetTooltipWindow() const { return input_.GetTooltipWindow(); }

  // ---- Painting ----------------------------------------------------------------
  // Painting, repaint requests, the layered window's alpha (window_painter.h).
  WindowPainter& GetPainter() { return painter_; }
  // Repaint request of an area in client coordinates.
  void InvalidateArea(const UiRect& area);

  // ---- Size, position, skin settings -----------------------------------------
  void CenterWindow();
  // cx, cy in skin pixels (scaled when asked), shadow padding added.
  void SetInitialSize(int cx, int cy, int unused = 0, bool dpi_scale = true);
  // A "Window" root attribute of a skin (the skin builder's call).
  void ApplyWindowAttribute(const std::wstring& name, const std::wstring& value);
  // What those attributes set (window_skin_attributes.h).
  const WindowSkinAttributes& GetSkinAttributes() const { return skin_attributes_; }
  WindowSkinAttributes& GetSkinAttributes() { return skin_attributes_; }
  void SetResourcePath(const std::wstring& path);
  const std::wstring& GetResourcePath() const { return resource_path_; }

  // ---- Shadow --------------------------------------------------------------------
  WindowShadow& GetShadow() { return shadow_; }
  const WindowShadow& GetShadow() const { return shadow_; }
  bool IsShadowAttached() const { return shadow_.attached; }
  // The shadow's thickness in pixels (DPI-scaled).
  UiRect GetShadowPadding() const { return shadow_.padding; }
  void SetShadow(bool attached, UiRect padding) {
    shadow_.attached = attached;
    shadow_.padding = padding;
    shadow_.saved_padding = padding;
  }

  // ---- Classes, option groups, default font ------------------------------------
  void AddClass(const std::wstring& name, const std::wstring& attributes);
  std::wstring GetClassAttributes(const std::wstring& name) const;
  // False when the control is in the group already.
  bool AddOptionGroup(const std::wstring& group, Control* control);
  void RemoveOptionGroup(const std::wstring& group, Control* control);
  const std::vector<Control*>* GetOptionGroup(const std::wstring& group) const;
  HFONT GetDefaultFont() const { return default_font_; }

 protected:
  // WM_SIZE's shadow step: no shadow padding while maximised.
  void OnShadowSize(WPARAM size_type);

 private:
  static LRESULT CALLBACK UserDataProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PropertyProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                            bool in_property);
  bool RegisterWindowClass();
  bool RegisterSuperClass();

  // The window's own messages (window_input.cc); input goes to input_.
  LRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);
  // A handle without a root yet takes the initial size at once.
  void ResizeToInitialSize();
  TimerManager* Timers();

  HWND hwnd_ = nullptr;
  WNDPROC previous_proc_ = ::DefWindowProcW;
  std::unique_ptr<Control> root_;
  IUiResources* resources_ = nullptr;
  EventMap window_listeners_;
  WindowSkinAttributes skin_attributes_;
  std::wstring resource_path_;
  HFONT default_font_ = nullptr;
  std::map<std::wstring, std::wstring> classes_;
  std::map<std::wstring, std::vector<Control*>> option_groups_;
  std::vector<IUIMessageFilter*> filters_;
  std::map<std::wstring, Control*> names_;
  base::WeakCallbackFlag close_timer_flag_;
  WindowShadow shadow_;
  TimerManager* timers_ = nullptr;
  WindowPainter painter_{this};
  WindowInputRouter input_{this};
  THREAD_CHECKER(thread_checker_);
};

}  // namespace ui

#endif  // UI_CORE_WINDOW_H_
