// The tests build control trees by hand and keep plain pointers to the
// controls they made, to look at them later. Own marks the place where
// such a control is handed to its box or window.
#ifndef TESTS_UI_HAND_OVER_H_
#define TESTS_UI_HAND_OVER_H_

#include <memory>

namespace ui_test {

// The owning pointer for a control just made with new, for the box or the
// window about to take it.
template <typename T>
std::unique_ptr<T> Own(T* control) {
  return std::unique_ptr<T>(control);
}

}  // namespace ui_test

#endif  // TESTS_UI_HAND_OVER_H_
