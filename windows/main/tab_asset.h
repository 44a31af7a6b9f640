// The asset panel's page base, and the stand-in for the web view when the
// browser runtime did not start.
//
// TabAsset is a vertical box that a page class fills from its skin file; the
// main window hands it the window's context as it makes it, binds its
// controls after adding it to its panel ("tab_assets", "tab_predlc"), refreshes
// the page it selects, and releases the controls before the panel deletes
// its pages. Owned by the tab box like any child. UI thread only.
#ifndef WINDOWS_MAIN_TAB_ASSET_H_
#define WINDOWS_MAIN_TAB_ASSET_H_

#include <cstdint>
#include <string>

#include "ui/controls/box_kinds.h"
#include "ui/core/control.h"
#include "ui/core/window.h"
#include "windows/window_context.h"

namespace MainComponents {

class TabAsset : public ui::VBox {
 public:
  TabAsset() = default;
  // Before BindControls.
  void set_context(const WindowContext& context) { context_ = context; }
  // Finds the page's controls by name; a missing one leaves its feature out.
  virtual void BindControls() {}
  // Forgets every control pointer.
  virtual void ReleaseControls() {}
  // Shows the page's current texts; the asset pages ignore the code.
  virtual void Refresh(int32_t code) {}

 protected:
  const WindowContext& context() const { return context_; }
  // The text of the language's `id`.
  std::wstring LanguageText(const wchar_t* id) const;

 private:
  WindowContext context_;
};

// Keeps the web view's place in the layout and shows nothing.
class CefDummyControl : public ui::Control {};

// The control of `name` among `page`'s descendants when it is of kind T,
// else null.
template <typename T>
T* FindPageControl(ui::Box* page, const std::wstring& name) {
  ui::Control* found = page->FindControl(
      ui::FindControlByNameProc, const_cast<wchar_t*>(name.c_str()), 0);
  return dynamic_cast<T*>(found);
}

// Gives `control` the attribute class `classes` and then its fixed size from
// before: the buttons' classes carry sizes of their own.
inline void ApplyClassKeepingSize(ui::Control* control, const std::wstring& classes) {
  const int width = control->GetFixedWidth();
  const int height = control->GetFixedHeight();
  control->ApplyClass(classes);
  if (control->GetFixedWidth() == width && control->GetFixedHeight() == height) return;
  control->SetFixedWidth(width, true, false);
  control->SetFixedHeight(height, false);
  if (ui::Box* parent = control->GetParent()) parent->RequestArrange();
}

}  // namespace MainComponents

#endif  // WINDOWS_MAIN_TAB_ASSET_H_
