/*
 * Builds and drives the settings dialog: Show opens it over the main window, and InitWindow copies
 * the model's settings into settings_, wires click, tab-select and scroll events, and builds one
 * tab and one page per kPages entry. Tab selection and page scrolling feed each other through
 * SelectPage, MarkTab and current_page_, with the page list's scroll-event mute keeping an
 * animated scroll from moving the tab back. Confirm, cancel and the Escape and Enter keys all end
 * in Answer.
 */
#include "windows/settings/setting_form.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/core/box.h"
#include "ui/skin/global_resources.h"
#include "windows/settings/tab_page.h"
#include "windows/settings/tab_page_normal.h"
#include "windows/settings/tab_page_resource.h"
#include "windows/settings/tab_page_version.h"

namespace {

constexpr wchar_t kTabList[] = L"setting_btns";
constexpr wchar_t kPageList[] = L"setting_pages";
constexpr wchar_t kDownloadSpeedEdit[] = L"text_speed";

// A page's tab text id and its factory.
struct PageKind {
  const wchar_t* tab_text_id;
  std::unique_ptr<SettingComponents::TabPage> (*make)();
};

template <typename T>
std::unique_ptr<SettingComponents::TabPage> MakePage() {
  return std::make_unique<T>();
}

// Index i ties the tab text, the page class and the skin file "setting/tab_page<i>.xml" together;
// this order is the order of the tabs and the pages.
const PageKind kPages[SettingForm::kPageCount] = {
    {L"STRING_TAB_NORMAL", &MakePage<SettingComponents::TabPageNormal>},
    {L"STRING_TAB_RESOURCE", &MakePage<SettingComponents::TabPageResource>},
    {L"STRING_TAB_VERSION", &MakePage<SettingComponents::TabPageVersion>},
};

// False for an event with no sender.
bool SenderNamed(const ui::EventArgs* args, const wchar_t* name) {
  return args->sender && args->sender->GetName() == name;
}

}  // namespace

namespace SettingComponents {

// Null when the filled tree has no Label named "tab_name".
void TabLabel::Bind() {
  name_label_ = dynamic_cast<ui::Label*>(
      FindControl(ui::FindControlByNameProc, const_cast<wchar_t*>(L"tab_name"), 0));
}

}  // namespace SettingComponents

bool SettingForm::Show(HWND owner, const WindowContext& context, DialogCallback callback) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  auto* form = new SettingForm(context);
  if (!OpenOver(form, context.resources, owner, L"SettingForm", std::move(callback))) return false;
  // The dialog dims the whole main window under its panel.
  RECT owner_rect = {};
  // Without an owner or its rectangle, the window keeps the size OpenOver gave it.
  if (owner && ::GetWindowRect(owner, &owner_rect)) {
    ::SetWindowPos(form->GetHWND(), nullptr, owner_rect.left, owner_rect.top,
                   owner_rect.right - owner_rect.left, owner_rect.bottom - owner_rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

void SettingForm::RefreshPagesOf(HWND window) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Does nothing when the window is not a SettingForm.
  if (auto* form = dynamic_cast<SettingForm*>(ui::Window::FromHWND(window))) form->RefreshPages();
}

void SettingForm::InitWindow() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The pages edit settings_; the model keeps its own settings until confirm hands this copy to
  // ApplySettings.
  const LauncherSettings& current = context_.model->settings();
  settings_.languageType = current.languageType;
  settings_.languageCode = current.languageCode.Get();
  settings_.gamePath = current.gamePath.Get();
  settings_.closeToHide = current.closeToHide;
  settings_.downloadLimit = current.downloadLimit;
  settings_.downloadSpeed = current.downloadSpeed;
  settings_.predlcLimit = current.predlcLimit;
  settings_.predlcSpeed = current.predlcSpeed;
  settings_.automaticStart = current.automaticStart;
  settings_.autoUpdate = current.autoUpdate;

  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    // Clicks bubble up to the root, so one handler sees every button.
    root->AttachBubbledEvent(ui::kEventClick,
                             ToWeakCallback([this](ui::EventArgs* args) { return OnClick(args); }));
  }
  tab_list_ = dynamic_cast<ui::ListBox*>(FindControlByName(kTabList));
  page_list_ = dynamic_cast<ui::ListBox*>(FindControlByName(kPageList));
  if (tab_list_) {
    tab_list_->AttachEvent(ui::kEventSelect, ToWeakCallback([this](ui::EventArgs* args) {
                             return OnTabSelected(args);
                           }));
  }
  if (page_list_) {
    page_list_->SetKeyboardEnabled(false);
    page_list_->AttachEvent(ui::kEventScrollChange, ToWeakCallback([this](ui::EventArgs* args) {
                              return OnPagesScrolled(args);
                            }));
  }
  current_page_ = -1;
  BuildTabsAndPages();
  if (tab_list_) tab_list_->SelectItem(0, false, false);
  if (page_list_) page_list_->SelectItem(0, false, false);
  GetPainter().SetWindowAlpha(255);
  ::InvalidateRect(GetHWND(), nullptr, FALSE);
  // Scrolls to page 0 and sets current_page_ to 0 once the lists are built.
  SelectPage(0);
}

void SettingForm::BuildTabsAndPages() {
  ui::GlobalResources& resources = *context_.resources;
  for (int i = 0; i < kPageCount; ++i) {
    // Names "0", "1", "2": the tab and the page of one index share a name.
    const std::wstring name = std::to_wstring(i);
    if (tab_list_) {
      auto made = std::make_unique<SettingComponents::TabLabel>();
      SettingComponents::TabLabel* tab = made.get();
      // The tab is filled before it is added, and named after; its label can only be found once
      // its tree exists.
      resources.FillBoxFromFileCached(tab, L"setting/tab_label.xml", nullptr);
      tab_list_->AddAt(std::move(made), i);
      tab->SetName(name);
      tab->Bind();
      if (tab->name_label()) tab->name_label()->SetText(resources.GetText(kPages[i].tab_text_id));
    }
    if (page_list_) {
      std::unique_ptr<SettingComponents::TabPage> made = kPages[i].make();
      SettingComponents::TabPage* page = made.get();
      resources.FillBoxFromFile(page, L"setting/tab_page" + name + L".xml", nullptr);
      page_list_->AddAt(std::move(made), i);
      page->Init(name, this);
    }
  }
}

void SettingForm::MarkTab(int32_t index) {
  if (!tab_list_) return;
  tab_list_->SelectItem(index, false, false);
  for (int j = 0; j < kPageCount; ++j) {
    auto* tab = dynamic_cast<SettingComponents::TabLabel*>(tab_list_->GetItemAt(j));
    // The selected tab shows the name's "disabled" colour.
    if (tab && tab->name_label()) tab->name_label()->SetEnabled(j != index);
  }
}

void SettingForm::SelectPage(int32_t index) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  if (index < 0 || index >= kPageCount) return;
  MarkTab(index);
  if (page_list_) {
    // Example: with offsets {0, 600, 1100} and a range of 900, index 2 at y 0 gives start 1100 and
    // target 900, so LineDown(900).
    const std::vector<int>& offsets = page_list_->GetChildOffsets();
    const int start = index < static_cast<int>(offsets.size()) ? offsets[index] : 0;
    const int y = page_list_->GetScrollPos().cy;
    // Aimed inside the range, so that the animated scroll ends where it was
    // aimed and its end lifts the mute of scroll events.
    const int target = std::max(0, std::min(start, page_list_->GetScrollRange().cy));
    page_list_->StopScrollAnimation();
    // When the target is already at y, no scroll will end, so the mute set by OnTabSelected is
    // lifted directly.
    if (target > y)
      page_list_->LineDown(target - y, true);
    else if (target < y)
      page_list_->LineUp(y - target, true);
    else
      page_list_->ClearScrollEventMute();
  }
  current_page_ = index;
}

bool SettingForm::OnTabSelected(ui::EventArgs* args) {
  if (args->type != ui::kEventSelect || !SenderNamed(args, kTabList)) return false;
  // The scroll that follows must not move the selection back on its way.
  if (page_list_) page_list_->SetScrollEventMute(true);
  // GetCurSel is the tab just picked; SelectPage rejects a negative one.
  SelectPage(tab_list_->GetCurSel());
  return false;
}

bool SettingForm::OnPagesScrolled(ui::EventArgs* args) {
  if (args->type != ui::kEventScrollChange || !SenderNamed(args, kPageList)) return false;
  // Closes the open drop-down of the page at the list's selection before the pages move.
  if (auto* page = dynamic_cast<SettingComponents::TabPage*>(
          page_list_->GetItemAt(page_list_->GetCurSel()))) {
    page->CloseDropDown();
  }
  const int y = page_list_->GetScrollPos().cy;
  const std::vector<int>& offsets = page_list_->GetChildOffsets();
  // The last page whose top has reached y wins: offsets {0, 600, 1100} at y 650 give 1.
  int reached = 0;
  for (int i = 0; i < static_cast<int>(offsets.size()) && i < kPageCount; ++i) {
    if (offsets[i] <= y) reached = i;
  }
  // MarkTab selects without events, so this does not loop back into OnTabSelected.
  if (reached != current_page_) {
    current_page_ = reached;
    MarkTab(reached);
  }
  return false;
}

bool SettingForm::OnClick(ui::EventArgs* args) {
  if (SenderNamed(args, L"btn_confirm"))
    OnConfirm();
  else if (SenderNamed(args, L"btn_cancel") || SenderNamed(args, L"btn_close"))
    OnCancel();
  return true;
}

void SettingForm::OnConfirm() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // A second confirm, such as Enter followed by a click, neither applies the settings again nor
  // answers twice.
  if (answered()) return;
  context_.model->ApplySettings(settings_);
  Answer(1);
}

void SettingForm::OnCancel() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  Answer(0);
}

LRESULT SettingForm::OnKeyDown(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  if (wparam != VK_ESCAPE && wparam != VK_RETURN) return 0;
  ui::Control* focused = GetFocusControl();
  // Taken before the focus is cleared below.
  const bool in_speed_edit = focused && focused->GetName() == kDownloadSpeedEdit;
  if (wparam == VK_ESCAPE) {
    // Leaving the field commits its number.
    if (focused) SetFocusControl(nullptr);
    // In the speed field, Escape only commits the field and is consumed; the dialog stays open.
    if (in_speed_edit) {
      handled = true;
      return 0;
    }
    OnCancel();
    return 0;
  }
  if (in_speed_edit) {
    // The field takes Enter as its own commit, then loses the focus.
    std::weak_ptr<base::WeakFlag> alive = focused->GetWeakFlag();
    focused->SendEventArgs(ui::kEventKeyDown, VK_RETURN, lparam, VK_RETURN);
    if (!alive.expired()) SetFocusControl(nullptr);
    handled = true;
    return 0;
  }
  // Clearing the focus first lets a field such as "predlc_text_speed" commit on kill-focus before
  // OnConfirm applies the copy.
  if (focused) SetFocusControl(nullptr);
  OnConfirm();
  return 0;
}

void SettingForm::RefreshPages() {
  if (!page_list_) return;
  // Items that are not a TabPage are skipped.
  for (int i = 0; i < page_list_->GetCount(); ++i) {
    if (auto* page = dynamic_cast<SettingComponents::TabPage*>(page_list_->GetItemAt(i)))
      page->Refresh();
  }
}
