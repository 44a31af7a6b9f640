// AttributeHandler: one row of a control class's table of skin attributes,
// a name and the function that applies its value. A class keeps its rows in
// a constant array (filled at compile time, so no control can see it half
// made) and looks a name up there before handing it to its base class; a
// name no row knows is the base's. Plain data: any thread may read a table.
#ifndef UI_CORE_ATTRIBUTE_HANDLER_H_
#define UI_CORE_ATTRIBUTE_HANDLER_H_

#include <cstddef>
#include <string>

namespace ui {

template <typename T>
struct AttributeHandler {
  const wchar_t* name;
  void (*apply)(T& target, const std::wstring& value);
};

// Applies the row named `name` to the target; false when no row has it. The
// rows are looked at in order, as the chains of comparisons they replace did.
template <typename T, size_t N>
bool ApplyAttributeHandler(const AttributeHandler<T> (&table)[N], T& target,
                           const std::wstring& name, const std::wstring& value) {
  for (const AttributeHandler<T>& row : table) {
    if (name == row.name) {
      row.apply(target, value);
      return true;
    }
  }
  return false;
}

}  // namespace ui

#endif  // UI_CORE_ATTRIBUTE_HANDLER_H_
