/*
 * Implements the combo and its pop-up list window. Activate makes a CComboWnd whose Init places it
 * below or above the combo, and its WM_CREATE lends the combo's ListBox into the pop-up's root. A
 * pick, Esc or Deactivate posts WM_KILLFOCUS, whose handler takes the selection, hands the list
 * back to kept_list_ and posts WM_CLOSE. WM_CLOSE puts the list back in the combo's tree, and
 * OnWindowDestroyed tells the combo and deletes the window object.
 */
#include "ui/controls/combo.h"

#include <algorithm>

#include "ui/core/ui_resources.h"
#include "ui/layout/layout.h"
#include "ui/layout/linear_layout.h"
#include "ui/render/dpi_scale.h"
#include "ui/render/render_context.h"
#include "ui/util/number_list.h"

namespace ui {

namespace {

constexpr UINT kComboTextStyle = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

}  // namespace

// ---- The pop-up window -------------------------------------------------------------------

void CComboWnd::Init(Combo* owner) {
  owner_ = owner;
  // A language switch repaints the open list with the owner's window.
  SetResources(owner->GetResources());
  // The combo's position less its scroll offset, in the owning window's client coordinates, which
  // to_screen maps below.
  UiRect rect = owner->GetPos(true);
  const UiPoint scroll = owner->GetScrollOffset();
  rect.Offset(-scroll.x, -scroll.y);

  const UiSize drop = owner->GetDropBoxSize();
  // The pop-up is as wide as dropboxsize's width when that is at least 1, else as wide as the
  // combo; its bottom is set once the height is known.
  UiRect below{rect.left, rect.bottom + 1, drop.cx >= 1 ? rect.left + drop.cx : rect.right, 0};
  // The height is the sum of the visible items' estimated heights plus 2, capped at the drop
  // height: five 24-pixel items give 122 under the default 150, and ten give 242, capped to 150.
  int content = 0;
  ListBox* list = owner->GetListBox();
  for (int i = 0; i < list->GetCount(); ++i) {
    Control* item = list->GetItemAt(i);
    if (!item->IsVisible()) continue;
    content += item->EstimateSize(UiSize{below.right - rect.left, drop.cy}).cy;
  }
  const int height = std::min(content + 2, drop.cy);
  below.bottom = below.top + height;

  HWND parent = owner->GetWindow()->GetHWND();
  auto to_screen = [parent](UiRect r) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::MapWindowPoints(parent, HWND_DESKTOP, corners, 2);
    return UiRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  };
  UiRect placed = to_screen(below);
  MONITORINFO monitor = {sizeof(monitor)};
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Only the primary monitor's work area is checked; past its bottom, or with popuptop, the pop-up
  // opens above, its bottom on the combo's top.
  if (monitor.rcWork.bottom < placed.bottom || owner->IsPopupTop()) {
    const UiRect above{below.left, rect.top - height, below.right, rect.top};
    placed = to_screen(above);
  }
  // Creating sends WM_CREATE, whose handler lends the list into the pop-up's root before it is
  // shown and focused.
  Create(parent, L"", WS_POPUP, WS_EX_TOOLWINDOW, true, placed);
  HWND hwnd = GetHWND();
  if (!hwnd) return;
  ::ShowWindow(hwnd, SW_SHOW);
  // The keys go to the list.
  owner->GetListBox()->SetFocus();
  // The owning window's caption stays active while the pop-up has the focus.
  HWND top = hwnd;
  while (HWND up = ::GetParent(top)) top = up;
  ::SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
}

void CComboWnd::ReleaseList() {
  Box* root = dynamic_cast<Box*>(GetRoot());
  if (!root || root->GetCount() == 0 || !owner_) return;
  // The entry under the mouse (or with the keys' focus) would keep its hot
  // look into the next opening, beside the one the mouse is on then.
  if (!GetInput().LetGoOf(owner_->GetListBox()) || !owner_) return;
  // The root got the list from LendList, so the detached control is the combo's ListBox, and
  // ReturnList makes kept_list_ own it again.
  std::unique_ptr<Control> list = root->Detach(owner_->GetListBox());
  if (list) owner_->ReturnList(std::unique_ptr<ListBox>(static_cast<ListBox*>(list.release())));
}

// Destroyed next: a hide would keep the list's picture on screen for Wine's
// wait while clicks and keys already reach the dialog beneath, and a click
// or key still queued, made while the list showed, would reach the dialog
// beneath (on a busy machine, often the option under the list).
void CComboWnd::LeaveScreen(HWND hwnd) {
  LeaveScreenUnhidden(hwnd);
  DropInputMadeBefore(::GetTickCount());
}

void CComboWnd::Abandon() {
  // Setting closing_ first keeps the destruction's focus and close messages off their closing
  // paths and out of RouteMessage; owner_ is cleared only after the release, so WM_CLOSE and
  // OnWindowDestroyed leave the combo alone.
  closing_ = true;
  ReleaseList();
  owner_ = nullptr;
  if (HWND hwnd = GetHWND()) {
    LeaveScreen(hwnd);
    ::DestroyWindow(hwnd);
  }
}

LRESULT CComboWnd::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND hwnd = GetHWND();
  switch (message) {
    case WM_CREATE: {
      BindHandle(hwnd);
      auto root = std::make_unique<Box>();
      root->Add(owner_->LendList());
      SetRoot(std::move(root));
      SetResourcePath(owner_->GetWindow()->GetResourcePath());
      SetShadow(false, UiRect{0, 0, 0, 0});
      return 0;
    }
    case WM_KILLFOCUS:
      // A focus move to the pop-up itself is ignored; otherwise the close is posted, the selection
      // goes to the combo (SelectItem ignores an unchanged index) and the list is released, only
      // once thanks to closing_.
      if (reinterpret_cast<HWND>(wparam) != hwnd && !closing_ && owner_) {
        closing_ = true;
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        owner_->SelectItem(owner_->GetListBox()->GetCurSel());
        ReleaseList();
      }
      break;
    // The posted WM_KILLFOCUS has a zero wparam, never the pop-up's handle, so it takes the
    // closing path above.
    case WM_KEYDOWN:
      // Esc closes without a pick.
      if (wparam == VK_ESCAPE && !closing_) {
        ::PostMessageW(hwnd, WM_KILLFOCUS, 0, 0);
        return 0;
      }
      break;
    // Once closing_ is set the message is not routed, so DefWindowProcW handles WM_CLOSE and
    // destroys the window.
    case WM_CLOSE:
      if (owner_) owner_->TakeListBack();
      LeaveScreen(hwnd);
      break;
    default:
      break;
  }
  if (!closing_) {
    bool handled = false;
    // If routing destroys this object, the weak flag expires and the method returns without
    // touching its members.
    std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
    LRESULT result = RouteMessage(message, wparam, lparam, handled);
    if (handled || alive.expired()) return result;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void CComboWnd::OnWindowDestroyed(HWND hwnd) {
  Window::OnWindowDestroyed(hwnd);
  // Destroyed without closing first (its owner window went away): the list
  // still goes back.
  ReleaseList();
  // owner_ is null after Abandon, so only a pop-up destroyed some other way tells its combo;
  // nothing may follow the delete.
  if (owner_) owner_->OnDropWindowGone();
  delete this;
}

// ---- The combo ---------------------------------------------------------------------------

Combo::Combo()
    : Box(new Layout()),
      kept_list_(std::make_unique<ListBox>(new VLayout())),
      list_(kept_list_.get()) {
  // list_ points at the list for the combo's whole life, lent or not; kept_list_ owns it only
  // while it is not lent.
  list_->GetLayout()->SetPadding(UiRect{1, 1, 1, 1}, true);
  list_->SetBorderSize(DpiScale::Instance()->ScaleInt(1));
  list_->EnableScrollBar(true, false);
  list_->ApplyAttributeList(drop_box_attributes_);
  list_->AttachEvent(kEventSelect,
                     ToWeakCallback([this](EventArgs* args) { return OnSelectItem(args); }));
}

Combo::~Combo() {
  // Abandon returns the list to kept_list_ first, so the list and its items die with the combo,
  // not with the pop-up.
  if (drop_window_) {
    CComboWnd* window = drop_window_;
    drop_window_ = nullptr;
    window->Abandon();
  }
}

void Combo::ReturnList(std::unique_ptr<ListBox> list) { kept_list_ = std::move(list); }

void Combo::SetWindow(Window* window, Box* parent, bool init) {
  Box::SetWindow(window, parent, init);
  if (!drop_window_) list_->SetWindow(window, this, init);
}

int Combo::GetCount() const { return list_->GetCount(); }

bool Combo::Add(std::unique_ptr<Control> owned) {
  Control* control = owned.get();
  if (!list_->Add(std::move(owned))) return false;
  control->SetAttribute(L"receivepointer", L"true");
  cur_sel_ = list_->GetCurSel();
  return true;
}

bool Combo::Remove(Control* control) {
  const bool removed = list_->Remove(control);
  cur_sel_ = list_->GetCurSel();
  return removed;
}

bool Combo::RemoveAt(int index) {
  const bool removed = list_->RemoveAt(index);
  cur_sel_ = list_->GetCurSel();
  return removed;
}

void Combo::RemoveAll() {
  list_->RemoveAll();
  cur_sel_ = -1;
}

bool Combo::SelectItem(int index) {
  // With three items and cur_sel_ 1, indices 1, 3 and -1 return false and 2 selects.
  if (index < 0 || index >= list_->GetCount() || index == cur_sel_) return false;
  cur_sel_ = index;
  list_->SelectItem(index, false, false);
  return true;
}

void Combo::RaiseEvent(int type, WPARAM wparam, LPARAM lparam) {
  const UiPoint pt = drop_window_ ? drop_window_->GetLastMousePos()
                     : window_   ? window_->GetLastMousePos()
                                 : UiPoint{0, 0};
  SendEventArgs(type, wparam, lparam, 0, pt);
}

void Combo::Activate() {
  if (!IsActivatable() || drop_window_ || !window_ || !window_->GetHWND()) return;
  drop_window_ = new CComboWnd();
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  drop_window_->Init(this);
  // If the combo is destroyed while Init runs, the weak flag has expired and no click is raised.
  if (alive.expired()) return;
  RaiseEvent(kEventClick, 0, 0);
  Invalidate();
}

void Combo::Deactivate() {
  if (drop_window_ && drop_window_->GetHWND())
    ::PostMessageW(drop_window_->GetHWND(), WM_KILLFOCUS, 0, 0);
}

void Combo::TakeListBack() {
  // Called on WM_CLOSE: the list rejoins the combo's window without init, the combo is placed
  // again and takes the focus.
  list_->SetWindow(window_, this, false);
  SetPos(GetPos(true));
  SetFocus();
}

void Combo::OnDropWindowGone() {
  drop_window_ = nullptr;
  // The list is reattached here too, for a pop-up destroyed without WM_CLOSE.
  if (list_->GetWindow() != window_) list_->SetWindow(window_, this, false);
  Invalidate();
}

bool Combo::OnSelectItem(EventArgs*) {
  if (!drop_window_) return true;
  if (HWND hwnd = drop_window_->GetHWND()) ::PostMessageW(hwnd, WM_KILLFOCUS, 0, 0);
  cur_sel_ = list_->GetCurSel();
  // The picked item is reset to normal with no hot alpha so it does not look hot at the next
  // opening; kEventSelect carries the index in wparam and -1 in lparam.
  if (Control* item = list_->GetItemAt(cur_sel_)) {
    item->SetState(kControlStateNormal);
    item->SetHotAlpha(0);
    item->Invalidate();
  }
  RaiseEvent(kEventSelect, static_cast<WPARAM>(cur_sel_), static_cast<LPARAM>(-1));
  return true;
}

void Combo::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"dropbox") {
    drop_box_attributes_ = value;
    list_->ApplyAttributeList(value);
  } else if (name == L"vscrollbar") {
    // The list always has its vertical bar.
  } else if (name == L"dropboxsize") {
    int32_t v[2];
    ReadNumberList(value, v, 2);
    drop_size_ = UiSize{DpiScale::Instance()->ScaleInt(v[0]), DpiScale::Instance()->ScaleInt(v[1])};
  } else if (name == L"popuptop") {
    popup_top_ = value == L"true";
  } else {
    Box::SetAttribute(name, value);
  }
}

void Combo::PaintText(IRenderContext* render) {
  // Draws the selected item's text in the combo's rect inset by the item's padding; nothing for no
  // selection, a non-list item, empty text or an ownerless item, and colour 0 without resources.
  if (cur_sel_ < 0) return;
  auto* item = dynamic_cast<ListContainerElement*>(list_->GetItemAt(cur_sel_));
  if (!item) return;
  const UiRect padding = item->GetTextPadding();
  const UiRect r{rect_.left + padding.left, rect_.top + padding.top,
                 rect_.right - padding.right, rect_.bottom - padding.bottom};
  const std::wstring text = item->GetText();
  if (text.empty() || !item->GetOwner()) return;
  const uint32_t color =
      resources_ ? resources_->GetColor(item->GetStateTextColor(kControlStateNormal)) : 0;
  render->DrawText(r, text, color, item->GetFont(), kComboTextStyle, 255, false);
}

}  // namespace ui
