// How a control puts itself on a render context: the blended entry with its
// alpha, clips, render offset and paint cache; the fixed paint chain; image
// lookup with language variants and drawing; the animated background.
#include <shlwapi.h>

#include <algorithm>

#include "ui/animation/timer_manager.h"
#include "ui/core/box.h"
#include "ui/core/ui_resources.h"
#include "ui/core/window.h"
#include "ui/render/auto_clip.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"
#include "ui/render/render_resources.h"

namespace ui {

namespace {

// The AttachAnimationEnd key that FinishBkAnimation looks up.
constexpr int kAnimationEndKey = 1;
// A sentinel frame value that StopBkAnimation(int) reads as "last frame" instead of as an index.
constexpr int kLastFrame = 0xFFFF;

// Returns 0 for an empty name or when no render resources exist. Callers treat 0 as "no colour",
// so a colour that resolves to 0 is never painted.
uint32_t ColorOf(const std::wstring& name) {
  IRenderResources* resources = GetRenderResources();
  return resources && !name.empty() ? resources->GetColor(name) : 0;
}

// Frame delays shorter than the screen can follow are slowed down, as
// browsers do with such GIFs.
uint32_t FrameDelayMs(const Image& image, int frame) {
  const int ms = image.GetInfo() ? image.GetInfo()->GetFrameDelayMs(frame) : 0;
  if (ms < 30) return 100;
  if (ms < 50) return 50;
  return static_cast<uint32_t>(ms);
}

bool HasFrameDelays(const Image& image) {
  return image.GetInfo() && !image.GetInfo()->frame_delays.empty();
}

}  // namespace

// ---- Blended paint -----------------------------------------------------------

IRenderContext* Control::GetRenderCache() {
  // The buffer is created lazily and is dropped after every translucent paint.
  if (!render_cache_) render_cache_ = MakeRenderContext(resources_);
  return render_cache_.get();
}

void Control::PaintBlended(IRenderContext* render, const UiRect& paint_rect) {
  // A fully transparent or hidden control paints nothing, and its children are skipped as well.
  if (alpha_ == 0 || !IsVisible()) return;
  const UiRect area = UiRect::Intersect(paint_rect, rect_);
  if (area.IsEmpty()) return;
  const bool round = border_round_.cx > 0 || border_round_.cy > 0;

  // The direct path: clip to rect_ and clip_, add a rounded clip when a radius is set, and shift
  // the origin by the render offset. The AutoClips undo their clips when the scope ends, and
  // SetWindowOrg restores the origin.
  if (alpha_ == 255 && !use_cache_) {
    AutoClip clip(render, rect_, clip_);
    AutoClip round_clip(render, rect_, border_round_.cx, border_round_.cy, round);
    const UiPoint origin = render->OffsetWindowOrg(render_offset_);
    Paint(render, paint_rect);
    PaintChildren(render, paint_rect);
    render->SetWindowOrg(origin);
    return;
  }

  const int w = rect_.Width();
  const int h = rect_.Height();
  IRenderContext* buffer = GetRenderCache();
  if (!buffer) return;
  // Resize reports a size change, which makes the buffer's old pixels stale.
  if (buffer->Resize(w, h, true)) cache_dirty_ = true;
  const bool translucent = alpha_ != 255;
  // An opaque cached control repaints its buffer only when it is dirty. A translucent control
  // repaints on every call.
  if (cache_dirty_ || translucent) {
    buffer->Clear();
    {
      AutoClip clip(buffer, UiRect{0, 0, w, h}, clip_);
      AutoClip round_clip(buffer, UiRect{0, 0, w, h}, border_round_.cx, border_round_.cy, round);
      // The buffer starts empty: every image is blended onto it per pixel.
      const bool mode = buffer->SetTransparentMode(true);
      // Shifts the buffer's origin by the control's position plus the render offset, so that
      // Paint, which draws at rect_, lands inside the w×h buffer.
      const UiPoint origin = buffer->OffsetWindowOrg(
          UiPoint{render_offset_.x + rect_.left, render_offset_.y + rect_.top});
      Paint(buffer, rect_);
      // A translucent control's own content is laid over its children.
      if (translucent) PaintChildren(render, paint_rect);
      buffer->SetWindowOrg(origin);
      buffer->SetTransparentMode(mode);
    }
    cache_dirty_ = false;
  }
  // Only the visible part is blended. Its source point is relative to the buffer: with rect_.left
  // 100 and area.left 120, reading starts at x 20.
  render->AlphaBlend(area.left, area.top, area.Width(), area.Height(), buffer->GetDC(),
                     area.left - rect_.left, area.top - rect_.top, area.Width(), area.Height(),
                     static_cast<uint8_t>(alpha_));
  if (translucent) {
    // Made anew on every paint.
    render_cache_.reset();
  } else {
    // Children of an opaque cached control are painted straight onto the target after the blend,
    // outside the cache.
    PaintChildren(render, paint_rect);
  }
}

// Stores the clipped area in paint_rect_, which the Paint helpers read. The layers go from back to
// front, so the border is drawn over the text, the images and the colours.
void Control::Paint(IRenderContext* render, const UiRect& paint_rect) {
  CHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  paint_rect_ = UiRect::Intersect(paint_rect, rect_);
  if (paint_rect_.IsEmpty()) return;
  PaintBkColor(render);
  PaintBkImage(render);
  PaintStateColor(render);
  PaintStateImage(render);
  PaintText(render);
  PaintBorder(render);
}

void Control::PaintBkColor(IRenderContext* render) {
  const uint32_t color = ColorOf(bk_color_);
  // A missing colour name, or one that resolves to 0, paints nothing.
  if (color == 0) return;
  // An opaque colour needs only the part being repainted; a translucent one
  // covers the whole control so that its blend is the same everywhere.
  render->FillRect(color >= 0xFF000000 ? paint_rect_ : rect_, color, 255);
}

void Control::PaintBkImage(IRenderContext* render) { DrawImage(render, &bk_image_); }

void Control::PaintStateColor(IRenderContext* render) {
  state_colors_.Paint(render, paint_rect_, state_);
}

void Control::PaintStateImage(IRenderContext* render) {
  // Both kinds of state image are painted without a modifier, background first so the foreground
  // lies on top.
  state_images_.Paint(kStateImageBk, render, state_, L"");
  state_images_.Paint(kStateImageFore, render, state_, L"");
}

// When a hot fade player exists and the state is normal or hot, the normal colour is painted and
// then the hot colour over it at the owner's current hot alpha, which cross-fades the two.
void StateColorMap::Paint(IRenderContext* render, const UiRect& rect, int state) const {
  const bool fade_hot = owner_->GetAnimationSet().GetPlayer(kAnimationHot) != nullptr;
  if (fade_hot && (state == kControlStateNormal || state == kControlStateHot) && HasHotColor()) {
    render->FillRectNamed(rect, GetColor(kControlStateNormal), 255);
    const int h = owner_->GetHotAlpha();
    // An alpha below 1 skips the hot layer entirely.
    if (h >= 1) render->FillRectNamed(rect, GetColor(kControlStateHot), static_cast<uint8_t>(h));
    return;
  }
  // Missing colours fall back from pushed to hot to normal, and from disabled to normal. A pushed
  // control with neither a pushed nor a hot colour is painted with the normal colour.
  int pick = state;
  if (pick == kControlStatePushed && GetColor(pick).empty()) pick = kControlStateHot;
  if (pick == kControlStateHot && GetColor(pick).empty()) pick = kControlStateNormal;
  if (pick == kControlStateDisabled && GetColor(pick).empty()) pick = kControlStateNormal;
  const std::wstring color = GetColor(pick);
  if (!color.empty()) render->FillRectNamed(rect, color, 255);
}

// Any per-side width above 0 takes precedence, and border_size_ is then ignored.
void Control::PaintBorder(IRenderContext* render) {
  const uint32_t color = ColorOf(border_color_);
  if (color == 0) return;
  const UiRect& r = rect_;
  const UiRect& sides = border_sides_;
  if (sides.left > 0 || sides.top > 0 || sides.right > 0 || sides.bottom > 0) {
    // A one-pixel side ends a pixel earlier: its far end is inside the
    // rectangle.
    auto far_end = [](int end, int width) { return width == 1 ? end - 1 : end; };
    if (sides.left > 0) {
      const int w = sides.left;
      // Each line is centred on its stroke so the stroke lies inside the rectangle. A left side of
      // width 4 at left 10 is drawn at x 12. A right side of width 3 at right 100 is drawn at 100
      // - 2 = 98.
      const int x = r.left + w / 2;
      render->DrawLine(UiRect{x, r.top, x, far_end(r.bottom, w)}, w, color);
    }
    if (sides.top > 0) {
      const int w = sides.top;
      const int y = r.top + w / 2;
      render->DrawLine(UiRect{r.left, y, far_end(r.right, w), y}, w, color);
    }
    if (sides.right > 0) {
      const int w = sides.right;
      const int x = r.right - (w + 1) / 2;
      render->DrawLine(UiRect{x, r.top, x, far_end(r.bottom, w)}, w, color);
    }
    if (sides.bottom > 0) {
      const int w = sides.bottom;
      const int y = r.bottom - (w + 1) / 2;
      render->DrawLine(UiRect{r.left, y, far_end(r.right, w), y}, w, color);
    }
    return;
  }
  const int s = border_size_;
  if (s <= 0) return;
  // The rectangle is inset by half the width, and odd widths pull the right and bottom edges in by
  // one more pixel. With s 3 and rect 0,0,100,50, the traced inner rectangle is 1,1,98,48.
  UiRect inner{r.left + s / 2, r.top + s / 2, r.right - s / 2, r.bottom - s / 2};
  if (s % 2 != 0) {
    inner.right -= 1;
    inner.bottom -= 1;
  }
  if (border_round_.cx > 0 || border_round_.cy > 0)
    render->DrawRoundRect(inner, border_round_, s, color);
  else
    render->DrawRect(inner, s, color);
}

// Children paint in items_ order, so a later child is drawn over an earlier one. A box whose
// rectangle misses the paint area skips all of its children.
void Box::PaintChildren(IRenderContext* render, const UiRect& paint_rect) {
  if (UiRect::Intersect(paint_rect, rect_).IsEmpty()) return;
  for (const std::unique_ptr<Control>& owned : items_) {
    Control* item = owned.get();
    if (item->IsVisible()) item->PaintBlended(render, paint_rect);
  }
}

// ---- Images --------------------------------------------------------------------

namespace {

// The full path of an image file: relative names lie under the resource
// root and the window's skin folder.
std::wstring FullImagePath(const std::wstring& file, const IUiResources& resources,
                          const Window* window) {
  // Absolute paths are kept. Relative ones are prefixed with the resource root and then the
  // window's resource path, with no separator added, and every path has its slashes normalized.
  std::wstring path = file;
  if (PathIsRelativeW(path.c_str())) {
    path = resources.GetResourceRoot() + (window ? window->GetResourcePath() : std::wstring()) +
           path;
  }
  return IUiResources::NormalizeSlashes(path);
}

}  // namespace

// Does nothing for an image that is already loaded or when the control has no resources. The
// language flag applies to every image resolved here, not only the background.
void Control::ResolveImagePath(Image* image) {
  if (image->IsLoaded() || !resources_) return;
  IUiResources& resources = *resources_;
  std::wstring path = FullImagePath(image->GetAttribute().file, resources, window_);
  const std::wstring& language = resources.GetLanguage();
  const size_t dot = path.rfind(L'.');
  // A variant is tried only when it is enabled, a language is set and the path contains a dot. The
  // split is at the last dot.
  if (bk_adapt_language_ && !language.empty() && dot != std::wstring::npos) {
    // logo.png with "ko" is logo_ko.png, when the skin has one.
    std::wstring candidate = path.substr(0, dot) + L"_" + language + path.substr(dot);
    if (resources.ResourceExists(candidate)) path = candidate;
  }
  image->SetInfo(resources.GetImage(path));
}

// Returns false when there is no file, no resources, or the load fails. After a failed load, the
// stored attribute is reset. A fade of -1 uses the attribute's own fade, and any other value is
// clamped to 0..255.
bool Control::DrawImage(IRenderContext* render, Image* image, const std::wstring& modifier,
                        int fade) {
  // Without resources there is nothing to load it from; the file stays.
  if (!image->HasFile() || !resources_) return false;
  ResolveImagePath(image);
  if (!image->IsLoaded()) {
    image->GetMutableAttribute().Reset();
    return false;
  }
  ImageAttribute attr = image->GetAttribute();
  // The modifier is parsed into a copy, so the image's stored attribute is not changed by it.
  if (!modifier.empty()) attr.Parse(modifier);

  UiRect dest = rect_;
  // A full destination is relative to the control's top-left corner: dest 0,0,16,16 with
  // rect_.left 50 covers x 50 to 66.
  if (attr.HasFullDest()) {
    dest = attr.dest;
    dest.Offset(rect_.left, rect_.top);
  }
  const ImageInfo& info = *image->GetInfo();
  UiRect source = attr.source;
  // Any -1 component means the whole picture is used.
  if (source.left == -1 || source.top == -1 || source.right == -1 || source.bottom == -1) {
    source = UiRect{0, 0, info.width, info.height};
  } else {
    // Never read outside the picture.
    source = UiRect{std::clamp(source.left, 0, info.width), std::clamp(source.top, 0, info.height),
                    std::clamp(source.right, 0, info.width),
                    std::clamp(source.bottom, 0, info.height)};
  }

  // A multi-frame background set to auto-play starts playing here and returns without drawing this
  // time. The Invalidate inside PlayBkAnimation leads to the next paint.
  if (bk_image_.GetFrameCount() >= 2 && bk_auto_play_ && !bk_image_.IsPlaying()) {
    PlayBkAnimation();
    return true;
  }
  const uint8_t alpha = fade == -1 ? attr.fade : static_cast<uint8_t>(std::clamp(fade, 0, 255));
  render->DrawImage(paint_rect_, image->GetCurrentBitmap(), info.alpha, dest, source, attr.corner,
                    alpha, attr.x_tiled, attr.y_tiled);
  return true;
}

void Control::LoadBkImage() {
  // Takes an already cached image only. The key is the archive path when the resources use an
  // archive, and matching info is left as is.
  if (!bk_image_.HasFile() || !resources_) return;
  IUiResources& resources = *resources_;
  const std::wstring path = FullImagePath(bk_image_.GetAttribute().file, resources, window_);
  const std::wstring key = resources.HasArchive() ? IUiResources::ArchivePath(path) : path;
  if (bk_image_.GetInfo() && bk_image_.GetInfo()->key == key) return;
  if (std::shared_ptr<ImageInfo> cached = resources.GetCachedImage(path))
    bk_image_.SetInfo(std::move(cached));
}

void Control::UnloadBkImage() { bk_image_.Unload(); }

// ---- Animated background ---------------------------------------------------------

void Control::AttachAnimationEnd(int key, EventCallback callback) {
  // Callbacks are appended, so one key can hold several listeners.
  animation_end_listeners_[key].push_back(std::move(callback));
}

// Serves both as the first start and as every timer tick. A play count of 0 stops a control that
// is not already playing, while a negative count never ends on its count.
void Control::PlayBkAnimation() {
  Image& image = bk_image_;
  const int play_count = image.GetAttribute().play_count;
  const bool done = (play_count == 0 && !image.IsPlaying()) ||
                    (play_count > 0 && image.GetPlaysDone() >= play_count);
  if (image.GetFrameCount() < 2 || done) {
    StopBkAnimation();
    return;
  }
  TimerManager* timers = timers_ ? timers_ : TimerManager::Instance();
  auto tick = ToWeakCallback([this]() { PlayBkAnimation(); });

  // First call: show frame 0 and replace any earlier timer with a repeating one at the first
  // frame's delay. Without frame delays, the image is not marked playing and only frame 0 is
  // shown.
  if (!image.IsPlaying()) {
    image.SetCurrentFrame(0);
    animation_timer_flag_.Cancel();
    if (HasFrameDelays(image)) {
      image.SetPlaying(true);
      timers->AddTimer(animation_timer_flag_.GetWeakFlag(), tick, FrameDelayMs(image, 0), -1);
    }
    Invalidate();
    return;
  }

  const int frames = image.GetFrameCount();
  const uint32_t old_delay = HasFrameDelays(image) ? FrameDelayMs(image, image.GetCurrentFrame()) : 0;
  // Wrapping past the last frame counts one play. With 3 frames and a count of 2, the frames run
  // 0,1,2,0 (play 1),1,2,0 (play 2), and the animation then finishes.
  if (image.GetCurrentFrame() + 1 >= frames) {
    image.SetCurrentFrame(0);
    image.SetPlaysDone(image.GetPlaysDone() + 1);
  } else {
    image.AdvanceFrame();
  }
  const uint32_t new_delay = HasFrameDelays(image) ? FrameDelayMs(image, image.GetCurrentFrame()) : 0;
  if (play_count > 0 && image.GetPlaysDone() >= play_count) {
    FinishBkAnimation();
    Invalidate();
    return;
  }
  // A frame without a delay ends playback.
  if (old_delay == 0 || new_delay == 0) {
    StopBkAnimation();
    return;
  }
  // The repeating timer is replaced only when the delay changes. With delays 100, 100, 50, it is
  // re-added at 50 on reaching frame 2.
  if (old_delay != new_delay) {
    animation_timer_flag_.Cancel();
    timers->AddTimer(animation_timer_flag_.GetWeakFlag(), tick, new_delay, -1);
  }
  Invalidate();
}

// A frame of -1 keeps the current frame, and kLastFrame jumps to the final one. Images with fewer
// than two frames are left untouched.
void Control::StopBkAnimation(int frame) {
  if (bk_image_.GetFrameCount() < 2) return;
  StopBkAnimation();
  if (frame == kLastFrame)
    bk_image_.SetCurrentFrame(bk_image_.GetFrameCount() - 1);
  else if (frame != -1)
    bk_image_.SetCurrentFrame(frame);
  Invalidate();
}

// Clears auto-play so that DrawImage does not restart playback, shows the last frame, then calls
// the end listeners with this control as sender.
void Control::FinishBkAnimation() {
  bk_auto_play_ = false;
  StopBkAnimation(kLastFrame);
  auto it = animation_end_listeners_.find(kAnimationEndKey);
  if (it == animation_end_listeners_.end()) return;
  EventArgs args;
  args.type = kEventUnknown;
  args.sender = this;
  // The predicate passed to the invoker reports whether this control's weak flag is still alive.
  std::weak_ptr<base::WeakFlag> alive = GetWeakFlag();
  InvokeEventCallbacks(it->second, &args, [&alive]() { return !alive.expired(); });
}

}  // namespace ui
