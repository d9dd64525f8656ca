#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace iplug
{
namespace igraphics
{
/** A rectangle in logical pixels: left, top, right, bottom. */
struct IRECT
{
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  IRECT() = default;
  IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  static IRECT MakeXYWH(float x, float y, float w, float h) { return IRECT(x, y, x + w, y + h); }

  float W() const { return R - L; }
  float H() const { return B - T; }
  float MW() const { return 0.5f * (L + R); }
  float MH() const { return 0.5f * (T + B); }
  bool Empty() const { return !(R > L && B > T); }
  bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  bool Intersects(const IRECT& o) const { return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B; }
  IRECT Intersect(const IRECT& o) const
  {
    IRECT r(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
    return r.Empty() ? IRECT() : r;
  }
  IRECT Union(const IRECT& o) const
  {
    if (Empty())
      return o;
    if (o.Empty())
      return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }
  IRECT GetPadded(float p) const { return IRECT(L - p, T - p, R + p, B + p); }
  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }
};

/** A straight (not premultiplied) colour, components 0 to 255. */
struct IColor
{
  int A = 255, R = 0, G = 0, B = 0;
  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  bool operator!=(const IColor& o) const { return !(*this == o); }
};

inline constexpr IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline constexpr IColor COLOR_BLACK(255, 0, 0, 0);
inline constexpr IColor COLOR_WHITE(255, 255, 255, 255);

enum class EAlign
{
  Near,
  Center,
  Far
};

enum class EVAlign
{
  Top,
  Middle,
  Bottom
};

/** A text style: size in logical pixels (the em height), font ID, colour and alignment. */
struct IText
{
  float mSize = 14.f;
  IColor mFGColor = COLOR_BLACK;
  std::string mFont = "Roboto-Regular";
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;

  IText() = default;
  IText(float size, const IColor& colour, const char* font = "Roboto-Regular", EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle)
  : mSize(size), mFGColor(colour), mFont(font ? font : ""), mAlign(align), mVAlign(valign)
  {
  }
};

/** The framework's default text style: the value bubble draws with it. */
inline const IText DEFAULT_TEXT{};

enum class EBlend
{
  Default,
  Add
};

/** How a bitmap is blended: the mode and a weight that multiplies its alpha. */
struct IBlend
{
  EBlend mMethod = EBlend::Default;
  float mWeight = 1.f;
  IBlend() = default;
  IBlend(EBlend method, float weight) : mMethod(method), mWeight(std::clamp(weight, 0.f, 1.f)) {}
};

/** Mouse buttons and modifier keys of a pointer event. */
struct IMouseMod
{
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod() = default;
  IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false) : L(l), R(r), S(s), C(c), A(a) {}
};

enum class EDirection
{
  Vertical,
  Horizontal
};

enum class EUIResizerMode
{
  Scale,
  Size
};

enum class EResourceLocation
{
  kNotFound,
  kWinBinary,
  kAbsolutePath
};

/** Decoded pixels: premultiplied RGBA, 8 bits per channel, rows top to bottom. */
struct PixelImage
{
  int width = 0;
  int height = 0;
  std::unique_ptr<unsigned char[]> rgba;
};

/** A bitmap as the drawing layer holds it: the pixels of the resource found and the scale they were stored at. */
class APIBitmap
{
public:
  APIBitmap(PixelImage&& image, int sourceScale) : mImage(std::move(image)), mSourceScale(sourceScale) {}
  int Width() const { return mImage.width; }
  int Height() const { return mImage.height; }
  int GetSourceScale() const { return mSourceScale; }
  const PixelImage& Image() const { return mImage; }

private:
  PixelImage mImage;
  int mSourceScale;
};

/** A loaded film strip. Its logical size is its pixel size divided by the scale of the resource it came from;
 *  GetScale() is the scale the loader was asked for (the screen's, for target scale 0). */
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(APIBitmap* pAPIBitmap, int nFrames, bool framesAreHorizontal, int scale, const std::string& name)
  : mAPIBitmap(pAPIBitmap), mN(std::max(1, nFrames)), mFramesAreHorizontal(framesAreHorizontal), mScale(scale),
    mName(name)
  {
  }

  bool IsValid() const { return mAPIBitmap != nullptr; }
  APIBitmap* GetAPIBitmap() const { return mAPIBitmap; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  int GetScale() const { return mScale; }
  const std::string& GetResourceName() const { return mName; }

  /** Whole strip, logical pixels. */
  float W() const { return mAPIBitmap ? float(mAPIBitmap->Width()) / float(mAPIBitmap->GetSourceScale()) : 0.f; }
  float H() const { return mAPIBitmap ? float(mAPIBitmap->Height()) / float(mAPIBitmap->GetSourceScale()) : 0.f; }
  /** One frame, logical pixels. */
  float FW() const { return mFramesAreHorizontal ? W() / float(mN) : W(); }
  float FH() const { return mFramesAreHorizontal ? H() : H() / float(mN); }

private:
  APIBitmap* mAPIBitmap = nullptr;
  int mN = 1;
  bool mFramesAreHorizontal = false;
  int mScale = 1;
  std::string mName;
};

} // namespace igraphics
} // namespace iplug
