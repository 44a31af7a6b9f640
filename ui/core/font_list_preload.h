// FontListPreload: GDI+'s list of the machine's font families, built on a
// thread of its own ahead of the first window. GDI+ builds that list at its
// first font; under Wine it walks every face of every installed family and
// takes a good part of a second, which would otherwise come before the
// first paint.
//
// Started by the thread that later starts the UI framework, once the fonts
// the UI draws with are installed (a family added after the list was built
// is missing from it). GlobalResources::Startup finishes it before its
// first font: GDI+ builds the list without a lock, so no GDI+ font may be
// made meanwhile. Process-wide; the starting thread only.
#ifndef UI_CORE_FONT_LIST_PRELOAD_H_
#define UI_CORE_FONT_LIST_PRELOAD_H_

namespace ui {

class FontListPreload {
 public:
  // Starts the build unless one was started before; when no thread can be
  // made, GDI+ builds the list at the first font as it would anyway.
  static void Start();
  // Waits for the build (nothing when none was started) and ends the GDI+
  // start-up it held; called after the caller's own GdiplusStartup, so the
  // list stays.
  static void Finish();
};

}  // namespace ui

#endif  // UI_CORE_FONT_LIST_PRELOAD_H_
