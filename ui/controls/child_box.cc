#include "ui/controls/child_box.h"

#include "ui/core/global_resources.h"
#include "ui/skin/skin_builder.h"

namespace ui {

void ChildBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"xmlfile")
    xml_file_ = value;
  else
    Box::SetAttribute(name, value);
}

void ChildBox::DoInit() {
  if (xml_file_.empty()) return;
  // Held while the content is added too: child boxes inside it load then.
  SkinBuilder::NestedLoad load(xml_file_);
  if (!load.ok()) {
    GlobalResources::Instance().AddSkinProblem(L"Child box refused, " + load.problem());
    RemoveAll();
    return;
  }
  if (Add(GlobalResources::Instance().CreateBoxFromFile(xml_file_, nullptr))) return;
  RemoveAll();
}

}  // namespace ui
