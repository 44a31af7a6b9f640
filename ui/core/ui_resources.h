// IUiResources: what the control tree needs of the skin's resources (texts
// by id, colours, fonts, classes, pictures, the resource root) and the two
// builds it asks for (a window's content, a child box's file). The skin
// layer implements it (ui/skin/global_resources.h); a window and the
// controls it holds reach it as a pointer handed to them, never through a
// process-wide instance.
//
// Ownership: whoever made the implementation owns it and keeps it alive
// until every window and control that was handed it is gone. UI thread only,
// as the implementation checks.
#ifndef UI_CORE_UI_RESOURCES_H_
#define UI_CORE_UI_RESOURCES_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/render/gdiplus_fwd.h"
#include "ui/render/render_resources.h"

namespace ui {

class Box;
class Control;
class IRenderFactory;
class ImageInfo;
class Window;

// The colour names a label starts with until resources with other defaults
// reach it.
constexpr wchar_t kDefaultTextColorName[] = L"textdefaultcolor";
constexpr wchar_t kDefaultDisabledTextColorName[] = L"textdefaultdisablecolor";

// Asked for element names the builder does not know; answers a new control
// or null.
using CreateControlCallback = std::function<std::unique_ptr<Control>(const std::wstring& name)>;

// One font of the font table; the table owns the HFONT and the GDI+ font.
struct FontRecord {
  HFONT hfont = nullptr;
  std::wstring face;  // after substitution
  int size = 0;       // pixels, DPI-scaled
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TEXTMETRICW metrics = {};
  Gdiplus::GpFont* gp_font = nullptr;
};

class IUiResources : public IRenderResources {
 public:
  // "\" and "//" become "/", "./" parts go, "../" takes the part before it
  // away (never climbing above the start).
  static std::wstring ArchivePath(const std::wstring& path);
  // "/" becomes "\" and doubled separators single.
  static std::wstring NormalizeSlashes(std::wstring path);

  // ---- Texts, classes, channel --------------------------------------------------
  // Text of a text id in the current language.
  virtual std::wstring GetText(const std::wstring& id) const = 0;
  // The attribute list of a skin-wide class; empty for an unknown name.
  virtual std::wstring GetClassAttributes(const std::wstring& name) const = 0;
  virtual const std::wstring& GetUiChannel() const = 0;
  virtual const std::wstring& GetLanguage() const = 0;
  // The colour names a new label starts with.
  virtual const std::wstring& DefaultTextColor() const = 0;
  virtual const std::wstring& DefaultDisabledTextColor() const = 0;

  // ---- Fonts and drawing ------------------------------------------------------------
  // An empty id means the default font; null for an id not in the table.
  virtual const FontRecord* GetFont(const std::wstring& id) const = 0;
  // The memory DC fonts are made on.
  virtual HDC GetMemoryDC() = 0;
  virtual IRenderFactory* GetRenderFactory() = 0;

  // ---- Files and pictures -------------------------------------------------------------
  // The folder skin files are under, ending in a separator.
  virtual const std::wstring& GetResourceRoot() const = 0;
  // Whether skin files come from an archive (picture keys are archive paths
  // then).
  virtual bool HasArchive() const = 0;
  // With an archive open, whether it holds the entry; else whether the file
  // exists on disk.
  virtual bool ResourceExists(const std::wstring& path) = 0;
  // The shared picture of the file, decoded on first request; empty when it
  // cannot be found or decoded.
  virtual std::shared_ptr<ImageInfo> GetImage(const std::wstring& path) = 0;
  // A cache lookup only, under the slash-normalised path.
  virtual std::shared_ptr<ImageInfo> GetCachedImage(const std::wstring& path) = 0;

  // ---- Windows and builds ---------------------------------------------------------------
  // The windows whose images a language switch drops and repaints.
  virtual void AddWindow(Window* window) = 0;
  virtual void RemoveWindow(Window* window) = 0;
  // A window's content built from its skin file (the root's window
  // settings applied to `window`); null when the file builds nothing.
  virtual std::unique_ptr<Control> BuildWindowContent(const std::wstring& file,
                                                      CreateControlCallback create_control,
                                                      Window* window) = 0;
  // Adds the box built from the file to `child_box`. The load counts as
  // nested in any build around it until the content is added, so child
  // boxes inside the content load within it. False when the file may not
  // be loaded (a skin problem says why), builds no box or is refused.
  virtual bool LoadChildBox(Box* child_box, const std::wstring& file) = 0;
};

}  // namespace ui

#endif  // UI_CORE_UI_RESOURCES_H_
