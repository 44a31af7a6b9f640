// The render resources the UI benchmarks install: installed faces by font
// id, each at a pixel size, and a colour table.
#ifndef BENCH_UI_BENCH_RESOURCES_H_
#define BENCH_UI_BENCH_RESOURCES_H_

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/render/gdiplus_flat.h"
#include "ui/render/render_resources.h"

namespace ui_bench {

// GDI+ for the life of a benchmark's main: made before, and so ended
// after, the resources and contexts that use it.
class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

class BenchResources : public ui::IRenderResources {
 public:
  struct Face {
    const wchar_t* id;
    const wchar_t* name;
    float pixels;
  };

  // The first face is also the font of "". A face that is not installed
  // is said once and gives no font.
  explicit BenchResources(std::initializer_list<Face> faces,
                          std::map<std::wstring, uint32_t> colors = {}, uint32_t other_color = 0)
      : colors_(std::move(colors)), other_color_(other_color) {
    namespace gp = Gdiplus::DllExports;
    for (const Face& face : faces) {
      Gdiplus::GpFontFamily* family = nullptr;
      Gdiplus::GpFont* font = nullptr;
      if (gp::GdipCreateFontFamilyFromName(face.name, nullptr, &family) == Gdiplus::Ok) {
        families_.push_back(family);
        gp::GdipCreateFont(family, face.pixels, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel,
                           &font);
      }
      if (!font) std::printf("no face %ls\n", face.name);
      if (fonts_.empty()) first_ = face.id;
      fonts_.emplace(face.id, font);
    }
  }
  ~BenchResources() override {
    namespace gp = Gdiplus::DllExports;
    for (const auto& font : fonts_)
      if (font.second) gp::GdipDeleteFont(font.second);
    for (Gdiplus::GpFontFamily* family : families_) gp::GdipDeleteFontFamily(family);
  }
  BenchResources(const BenchResources&) = delete;
  BenchResources& operator=(const BenchResources&) = delete;

  Gdiplus::GpFont* GetGdiplusFont(const std::wstring& id) override {
    auto it = fonts_.find(id.empty() ? first_ : id);
    return it == fonts_.end() ? nullptr : it->second;
  }
  uint32_t GetColor(const std::wstring& name) override {
    auto it = colors_.find(name);
    return it == colors_.end() ? other_color_ : it->second;
  }
  bool TextAntiAlias() override { return true; }

 private:
  std::map<std::wstring, Gdiplus::GpFont*> fonts_;
  std::vector<Gdiplus::GpFontFamily*> families_;
  std::wstring first_;
  std::map<std::wstring, uint32_t> colors_;
  uint32_t other_color_;
};

}  // namespace ui_bench

#endif  // BENCH_UI_BENCH_RESOURCES_H_
