/*
 * Keeps the skin file named by the xmlfile attribute and, at init, loads it through the resources,
 * or empties the box when loading fails.
 */
#include "ui/controls/child_box.h"

#include "ui/core/ui_resources.h"

namespace ui {

void ChildBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"xmlfile")
    xml_file_ = value;
  else
    Box::SetAttribute(name, value);
}

void ChildBox::DoInit() {
  if (xml_file_.empty()) return;
  IUiResources* resources = GetResources();
  if (resources && resources->LoadChildBox(this, xml_file_)) return;
  RemoveAll();
}

}  // namespace ui
