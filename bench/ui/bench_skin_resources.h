// The skin resources the UI benchmarks' windows are built with.
#ifndef BENCH_UI_BENCH_SKIN_RESOURCES_H_
#define BENCH_UI_BENCH_SKIN_RESOURCES_H_

#include "ui/skin/global_resources.h"

namespace ui_bench {

// Made on first use and kept to the program's end, past every window.
inline ui::GlobalResources& SkinResources() {
  static ui::GlobalResources* resources = new ui::GlobalResources();
  return *resources;
}

}  // namespace ui_bench

#endif  // BENCH_UI_BENCH_SKIN_RESOURCES_H_
