/*
 * Builds the general page: the language combo, the start, close and update switches and two speed
 * groups, each bound to the dialog's settings copy. Every handler that writes the copy checks
 * dialog_, so after ReleaseControls none of them changes anything. The speed edits are rewritten
 * as the player types (SpeedTextWhileTyping) and pulled into range on kill-focus or Enter
 * (CommittedSpeed); correcting_speed_ keeps these rewrites from re-entering the change handler.
 */
#include "windows/settings/tab_page_normal.h"

#include "app/config/languages.h"
#include "app/controller/launcher_model.h"
#include "base/thread/thread_checker.h"
#include "base/thread/thread_registry.h"
#include "ui/controls/box_kinds.h"
#include "ui/skin/global_resources.h"
#include "ui/util/skin_text.h"
#include "windows/settings/setting_form.h"
#include "windows/settings/speed_limit.h"

namespace SettingComponents {

// The download group and the pre-DLC group share one code path through member pointers into
// LauncherSettings; the handlers capture entries by reference, which stays valid because the array
// is static.
const TabPageNormal::SpeedGroup TabPageNormal::kSpeedGroups[2] = {
    {L"option_nolimit_speed", L"option_limit_speed", L"text_speed", &LauncherSettings::downloadLimit,
     &LauncherSettings::downloadSpeed},
    {L"predlc_option_nolimit_speed", L"predlc_option_limit_speed", L"predlc_text_speed",
     &LauncherSettings::predlcLimit, &LauncherSettings::predlcSpeed},
};

void TabPageNormal::Init(const std::wstring& name, SettingForm* dialog) {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Runs first, so dialog_ and context_ are set before any control is looked up; Refresh runs
  // last, over the built controls.
  TabPage::Init(name, dialog);
  if (auto* box = Find<ui::VBox>(L"vbox_set_language")) box->SetFadeVisible(true);
  InitLanguageCombo();
  if (auto* tip = Find<ui::Control>(L"speed_tip")) tip->SetToolTipTextId(L"STRING_DOWNLOAD_LIMIT_TIP");
  if (auto* tip = Find<ui::Control>(L"predlc_speed_tip"))
    tip->SetToolTipTextId(L"STRING_PREDLC_LIMIT_TIP");
  InitSwitches();
  for (const SpeedGroup& group : kSpeedGroups) InitSpeedGroup(group);
  Refresh();
}

void TabPageNormal::ReleaseControls() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // The base clears dialog_, which the switch and speed handlers check.
  TabPage::ReleaseControls();
  language_combo_ = nullptr;
  start_check_ = nullptr;
  tray_option_ = exit_option_ = update_on_option_ = update_off_option_ = nullptr;
}

void TabPageNormal::CloseDropDown() {
  CHECK_CALLED_ON_THREAD_ID(base::kUiThreadId);
  // Closes the combo's open list.
  if (language_combo_) language_combo_->Deactivate();
}

void TabPageNormal::InitLanguageCombo() {
  language_combo_ = Find<ui::Combo>(L"combo_set_language");
  if (!language_combo_) return;
  const ui::GlobalResources& resources = *context_.resources;
  // The model's saved language; the copy holds the same value while the page is built.
  const int32_t current = context_.model->settings().languageType;
  // Stays at position 0 when the saved language is not offered.
  int selected = 0;
  for (int32_t index : kLanguageMenuOrder) {
    // Japanese is never offered.
    if (index == kJapaneseLanguageIndex) continue;
    auto item = std::make_unique<ui::ListContainerElement>();
    // The class is looked up in the resources as it is set: they come first.
    item->SetResources(context_.resources);
    item->SetAttribute(L"class", L"language_item");
    item->SetDataId(std::to_wstring(index));
    item->SetText(resources.GetText(ui::Utf8ToWide(kLanguageNameIds[index])));
    // This is the combo position, not the language index: skipped languages shift the positions.
    if (index == current) selected = language_combo_->GetCount();
    language_combo_->Add(std::move(item));
  }
  language_combo_->SelectItem(selected);
  ui::ListBox* list = language_combo_->GetListBox();
  if (list && list->GetScrollRange().cy == 0) {
    list->SetPos(list->GetPos());
    list->ScrollItemToTop(list->GetItemAt(selected));
  }
  // The combo raises its selection once its own choice is made.
  language_combo_->AttachEvent(ui::kEventSelect, ToWeakCallback([this](ui::EventArgs* args) {
                                 return OnLanguageSelected(args);
                               }));
}

void TabPageNormal::InitSwitches() {
  LauncherSettings& copy = dialog_->settings();
  // Each handler writes one fixed value into a field of the copy when its own control raised the
  // event; field points into the dialog's settings_, which outlives the page.
  auto on_event = [this](ui::Control* sender, int type, bool* field, bool value) {
    sender->AttachEvent(type, [this, sender, field, value](ui::EventArgs* args) {
      if (args->sender == sender && dialog_) *field = value;
      return true;
    });
  };
  start_check_ = Find<ui::CheckBoxTemplate<ui::Control>>(L"checkbox_start");
  if (start_check_) {
    start_check_->SetSelected(copy.automaticStart, false);
    on_event(start_check_, ui::kEventSelect, &copy.automaticStart, true);
    on_event(start_check_, ui::kEventUnselect, &copy.automaticStart, false);
  }
  tray_option_ = Find<ui::OptionTemplate<ui::Control>>(L"option_trayicon");
  exit_option_ = Find<ui::OptionTemplate<ui::Control>>(L"option_exit");
  // A pair is wired only when both options exist; the one matching the copy starts selected.
  if (tray_option_ && exit_option_) {
    (copy.closeToHide ? tray_option_ : exit_option_)->SetSelected(true, false);
    on_event(tray_option_, ui::kEventSelect, &copy.closeToHide, true);
    on_event(exit_option_, ui::kEventSelect, &copy.closeToHide, false);
  }
  update_on_option_ = Find<ui::OptionTemplate<ui::Control>>(L"option_on");
  update_off_option_ = Find<ui::OptionTemplate<ui::Control>>(L"option_off");
  if (update_on_option_ && update_off_option_) {
    (copy.autoUpdate ? update_on_option_ : update_off_option_)->SetSelected(true, false);
    on_event(update_on_option_, ui::kEventSelect, &copy.autoUpdate, true);
    on_event(update_off_option_, ui::kEventSelect, &copy.autoUpdate, false);
  }
}

void TabPageNormal::InitSpeedGroup(const SpeedGroup& group) {
  auto* no_limit = Find<ui::OptionTemplate<ui::Control>>(group.no_limit_name);
  auto* limit = Find<ui::OptionTemplate<ui::Control>>(group.limit_name);
  auto* edit = Find<ui::RichEdit>(group.edit_name);
  // A group missing any of its three controls stays unwired.
  if (!no_limit || !limit || !edit) return;
  // copy.*group.limit reads the group's own flag, for example predlcLimit for the second group.
  const LauncherSettings& copy = dialog_->settings();
  (copy.*group.limit ? limit : no_limit)->SetSelected(true, false);
  edit->SetText(std::to_wstring(copy.*group.speed));
  edit->SetEnabled(copy.*group.limit);
  no_limit->AttachEvent(ui::kEventSelect, [this, &group, edit](ui::EventArgs* args) {
    return OnNoLimitSelected(group, edit, args);
  });
  limit->AttachEvent(ui::kEventSelect, [this, &group, edit](ui::EventArgs* args) {
    return OnLimitSelected(group, edit, args);
  });
  edit->AttachEvent(ui::kEventTextChange,
                    [this, edit](ui::EventArgs* args) { return OnSpeedEditChanged(edit, args); });
  // Kill-focus and Enter both commit, so the number is taken however the player leaves the field.
  for (int type : {ui::kEventKillFocus, ui::kEventReturn}) {
    edit->AttachEvent(type, [this, &group, edit](ui::EventArgs* args) {
      return OnSpeedEditCommitted(group, edit, args);
    });
  }
}

bool TabPageNormal::OnLanguageSelected(ui::EventArgs* args) {
  // Ignored once the controls are released.
  if (args->type != ui::kEventSelect || !dialog_ || !language_combo_) return false;
  ui::Control* item = language_combo_->GetItemAt(language_combo_->GetCurSel());
  if (!item) return false;
  // Only ids of one to three digits are taken, so stoi can neither throw nor overflow; any other
  // id leaves the language unchanged.
  const std::wstring id = item->GetDataId();
  // The ids are the page's own decimal indexes.
  if (!id.empty() && id.size() < 4 && id.find_first_not_of(L"0123456789") == std::wstring::npos)
    dialog_->settings().languageType = std::stoi(id);
  return false;
}

bool TabPageNormal::OnLimitSelected(const SpeedGroup& group, ui::RichEdit* edit,
                                    ui::EventArgs* args) {
  // Only a select raised by its own option counts; the handler returns true either way.
  if (!dialog_ || !args->sender || args->sender->GetName() != group.limit_name) return true;
  dialog_->settings().*group.limit = true;
  edit->SetEnabled(true);
  return true;
}

bool TabPageNormal::OnNoLimitSelected(const SpeedGroup& group, ui::RichEdit* edit,
                                      ui::EventArgs* args) {
  if (!dialog_ || !args->sender || args->sender->GetName() != group.no_limit_name) return true;
  // The number stays in the copy: only the limit is switched off.
  dialog_->settings().*group.limit = false;
  edit->SetEnabled(false);
  return true;
}

bool TabPageNormal::OnSpeedEditChanged(ui::RichEdit* edit, ui::EventArgs* args) {
  // SetText below raises a text change again, and correcting_speed_ lets that one pass through
  // untouched.
  if (args->sender != edit || correcting_speed_) return true;
  const std::wstring typed = edit->GetText();
  if (typed.empty()) return true;
  // Only the digits are kept and the number is capped: "0125" becomes "125", "12a3" becomes "123"
  // and "20000" becomes "10240".
  const std::wstring shown = SpeedTextWhileTyping(typed);
  if (shown == typed) return true;
  correcting_speed_ = true;
  edit->SetText(shown);
  const LONG end = static_cast<LONG>(shown.size());
  // The caret goes to the end of the rewritten text.
  edit->SetSel(end, end);
  correcting_speed_ = false;
  return true;
}

bool TabPageNormal::OnSpeedEditCommitted(const SpeedGroup& group, ui::RichEdit* edit,
                                         ui::EventArgs* args) {
  if (args->sender != edit || !dialog_) return true;
  // No digits, or a number below 100, gives 100; "99999" gives 10240.
  const int32_t speed = CommittedSpeed(edit->GetText());
  correcting_speed_ = true;
  edit->SetText(std::to_wstring(speed));
  correcting_speed_ = false;
  // Stored whether or not the group's limit is on.
  dialog_->settings().*group.speed = speed;
  return true;
}

}  // namespace SettingComponents
