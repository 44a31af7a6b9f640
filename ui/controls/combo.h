// Combo: a box that shows the text of its selected item and, when
// activated, opens its item list in a borderless pop-up window (CComboWnd)
// below it, or above when there is no room or the skin asks. The items are
// list items in a ListBox the combo owns; while the pop-up is open the list
// is lent to the pop-up's tree and given back when it closes. Picking an
// item closes the pop-up and raises kEventSelect on the combo; losing the
// focus or Esc closes it without a pick.
//
// Ownership: the combo owns its list, and the list its items; while the
// pop-up is open the pop-up's root holds the list, and hands it back when
// it closes. An item removed from the combo goes to the deferred deletion,
// like any box item. The pop-up window deletes itself once its native
// window is gone; a combo destroyed while the pop-up is open takes its list
// back and destroys the pop-up at once. UI thread only.
#ifndef UI_CONTROLS_COMBO_H_
#define UI_CONTROLS_COMBO_H_

#include <memory>
#include <string>

#include "ui/controls/list_box.h"
#include "ui/core/box.h"
#include "ui/core/window.h"

namespace ui {

class Combo;

class CComboWnd : public Window {
 public:
  // Places, creates and shows the pop-up for its combo.
  void Init(Combo* owner);
  // The combo is going away: the list goes back to it and the pop-up is
  // destroyed now.
  void Abandon();

  std::wstring GetWindowClassName() const override { return L"ComboWnd"; }
  void OnWindowDestroyed(HWND hwnd) override;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  // Takes the list out of the pop-up's tree and gives it back to the combo.
  void ReleaseList();
  // Off the screen at once, without a hide, and the keys and clicks made
  // while the list showed kept from the dialog beneath.
  void LeaveScreen(HWND hwnd);

  Combo* owner_ = nullptr;
  bool closing_ = false;
};

class Combo : public Box {
 public:
  static constexpr int kDefaultDropHeight = 150;

  Combo();
  ~Combo() override;

  // Item operations, forwarded to the list.
  int GetCount() const override;
  Control* GetItemAt(int index) const override { return list_->GetItemAt(index); }
  bool Add(std::unique_ptr<Control> control) override;
  bool Remove(Control* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  // False for an index out of range or already selected; no events.
  bool SelectItem(int index);
  int GetCurSel() const { return cur_sel_; }
  ListBox* GetListBox() const { return list_; }
  // The list goes to the pop-up's tree and comes back from it; null when it
  // is lent already.
  std::unique_ptr<ListBox> LendList() { return std::move(kept_list_); }
  void ReturnList(std::unique_ptr<ListBox> list);
  CComboWnd* GetDropWindow() const { return drop_window_; }
  UiSize GetDropBoxSize() const { return drop_size_; }
  bool IsPopupTop() const { return popup_top_; }
  // The list back in the combo's tree, re-placed, and the focus on the
  // combo (the pop-up closing).
  void TakeListBack();
  void OnDropWindowGone();

  void Activate() override;
  void Deactivate() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(IRenderContext* render) override;
  // The items live in the list, not in the combo's face: only the combo
  // itself is found.
  Control* FindControl(FindControlProc proc, void* data, UINT flags,
                       UiPoint scroll_pos = {0, 0}) override {
    return Control::FindControl(proc, data, flags, scroll_pos);
  }
  void SetWindow(Window* window) override { Box::SetWindow(window); }
  void SetWindow(Window* window, Box* parent, bool init) override;

 private:
  bool OnSelectItem(EventArgs* args);
  void RaiseEvent(int type, WPARAM wparam, LPARAM lparam);

  CComboWnd* drop_window_ = nullptr;
  // The list while it is not lent to the pop-up.
  std::unique_ptr<ListBox> kept_list_;
  ListBox* list_;
  int cur_sel_ = -1;
  UiSize drop_size_ = {0, kDefaultDropHeight};
  std::wstring drop_box_attributes_;
  bool popup_top_ = false;
};

}  // namespace ui

#endif  // UI_CONTROLS_COMBO_H_
