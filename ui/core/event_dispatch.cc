/*
 * Keeps one process-wide queue of controls waiting to be deleted, and a depth count of running
 * event dispatches. Entries are deleted only once their window has released them and the depth is
 * zero, so Add, Release and the end of the outermost scope each try a deletion pass.
 */
#include "ui/core/event_dispatch.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "ui/core/control.h"
#include "ui/core/window.h"

namespace ui {

namespace {

struct Waiting {
  std::unique_ptr<Control> control;
  const Window* window;  // null: due
};

// Counts open dispatch scopes, plus one while DeleteDue runs, so nested calls made from
// destructors return at once.
int g_depth = 0;

std::vector<Waiting>& Queue() {
  static std::vector<Waiting>* queue = new std::vector<Waiting>();
  return *queue;
}

// Deleting may queue more controls (a destructor may remove others): runs
// until nothing due is left.
void DeleteDue() {
  if (g_depth > 0) return;
  ++g_depth;
  for (;;) {
    std::vector<Waiting>& queue = Queue();
    // Moves the due entries (null window) to the tail and keeps the waiting ones in order; e.g.
    // [A(w), B(null), C(w)] becomes [A, C, B].
    auto due = std::stable_partition(queue.begin(), queue.end(),
                                     [](const Waiting& w) { return w.window != nullptr; });
    if (due == queue.end()) break;
    // The batch is moved out before erasing, so the queue is consistent when destructors add to
    // it.
    std::vector<Waiting> batch(std::make_move_iterator(due),
                               std::make_move_iterator(queue.end()));
    queue.erase(due, queue.end());
    // Deleted here, outside the queue: a destructor may queue more.
    batch.clear();
  }
  --g_depth;
}

}  // namespace

EventDispatchScope::EventDispatchScope() { ++g_depth; }

EventDispatchScope::~EventDispatchScope() {
  if (--g_depth == 0) DeleteDue();
}

bool EventDispatchScope::IsDispatching() { return g_depth > 0; }

namespace deferred_deletion {

void Add(std::unique_ptr<Control> control, const Window* window) {
  if (!control) return;
  Queue().push_back(Waiting{std::move(control), window});
  if (!window) DeleteDue();
}

void Release(Window* window) {
  if (!window) return;
  for (Waiting& w : Queue()) {
    if (w.window != window) continue;
    window->ForgetSubtree(w.control.get());
    w.control->SetWindow(nullptr, nullptr, false);
    w.window = nullptr;
  }
  DeleteDue();
}

size_t CountFor(const Window* window) {
  const std::vector<Waiting>& queue = Queue();
  return static_cast<size_t>(std::count_if(
      queue.begin(), queue.end(), [window](const Waiting& w) { return w.window == window; }));
}

}  // namespace deferred_deletion

}  // namespace ui
