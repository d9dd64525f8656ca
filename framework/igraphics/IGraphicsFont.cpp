/*
 * Wraps stb_truetype to give a TrueType face read from memory. Load checks and initialises the
 * face; until it succeeds, MeasureText and GetVMetrics return zeros and DrawText draws nothing.
 * The stb state sits in a private Impl, so the public header never includes stb. Text is decoded
 * from UTF-8 into code points, and each one moves a pen by its advance times the em scale plus the
 * kerning with the next code point. DrawText follows the same pen, rasterises each glyph at its
 * sub-pixel offset and blends the coverage mask into the canvas.
 */
#include "IGraphicsFont.h"

#include <climits>
#include <cmath>
#include <vector>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace iplug
{
namespace igraphics
{
struct IFontData::Impl
{
  stbtt_fontinfo info{};
};

namespace
{
/** Decodes UTF-8; a malformed byte reads as U+FFFD and decoding goes on at the next byte. */
std::vector<int> DecodeUTF8(const std::string& text)
{
  std::vector<int> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;)
  {
    const unsigned c = s[i];
    // Sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and
    // 11110xxx 4; a stray continuation byte or 0xF8 and above gives 0. For example, 0xC3 >> 5 is
    // 6, so its length is 2.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence that would run past the end is replaced too, and only its lead byte is consumed.
    if (len == 0 || i + len > n)
    {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int cp = len == 1 ? int(c) : len == 2 ? int(c & 0x1F) : len == 3 ? int(c & 0x0F) : int(c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k)
    {
      if ((s[i + k] & 0xC0) != 0x80)
        ok = false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // Only the lead byte is consumed after a bad continuation byte, so that byte is read again as
    // a lead. "\xC3A" decodes as U+FFFD then 'A'.
    i += ok ? len : 1;
  }
  return out;
}
} // namespace

IFontData::IFontData() : mImpl(std::make_unique<Impl>()) {}
IFontData::~IFontData() = default;

bool IFontData::Load(const unsigned char* data, size_t size)
{
  mValid = false;
  // Null data, anything under 12 bytes and sizes beyond INT_MAX are refused before stb reads any
  // data.
  if (!data || size < 12 || size > static_cast<size_t>(INT_MAX))
    return false;
  // Face index 0 is the first face, or the only one; a negative offset means stb does not
  // recognise the data as a font.
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0)
    return false;
  // mValid was cleared on entry, so a failed reload leaves the object invalid rather than keeping
  // the earlier face.
  mValid = stbtt_InitFont(&mImpl->info, data, offset) != 0;
  return mValid;
}

float IFontData::MeasureText(const std::string& text, float emPixels) const
{
  if (!mValid)
    return 0.f;
  // The scale maps font units so the em square is emPixels tall. With a 2048-unit em at 14 px, the
  // scale is about 0.00684.
  const float scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, emPixels);
  const std::vector<int> cps = DecodeUTF8(text);
  float width = 0.f;
  for (size_t i = 0; i < cps.size(); ++i)
  {
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&mImpl->info, cps[i], &advance, &lsb);
    // Advances and kerning are summed unrounded, the same way DrawText moves its pen, so the
    // measured width matches the drawn one.
    width += advance * scale;
    if (i + 1 < cps.size())
      width += stbtt_GetCodepointKernAdvance(&mImpl->info, cps[i], cps[i + 1]) * scale;
  }
  return width;
}

void IFontData::GetVMetrics(float emPixels, float& ascent, float& descent) const
{
  ascent = descent = 0.f;
  if (!mValid)
    return;
  int a = 0, d = 0, gap = 0;
  stbtt_GetFontVMetrics(&mImpl->info, &a, &d, &gap);
  const float scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, emPixels);
  ascent = a * scale;
  // Descent stays negative as the font gives it, since the scale is positive for a positive em
  // size.
  descent = d * scale;
}

void IFontData::DrawText(Canvas& canvas, const std::string& text, float x, float baseline, float emPixels,
                         const IColor& colour) const
{
  // The negated comparison also rejects NaN, as well as zero and negative sizes.
  if (!mValid || !(emPixels > 0.f))
    return;
  const float scale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, emPixels);
  const std::vector<int> cps = DecodeUTF8(text);
  // The baseline is split into a pixel row and a fraction. For example, 20.25 gives row 20 and
  // shift 0.25, so glyphs are rasterised at the true position instead of snapped.
  const int baseY = static_cast<int>(std::floor(baseline));
  const float shiftY = baseline - baseY;
  // One buffer serves every glyph; assign resizes and zeroes it each time.
  std::vector<unsigned char> mask;
  float pen = x;
  for (size_t i = 0; i < cps.size(); ++i)
  {
    const int glyph = stbtt_FindGlyphIndex(&mImpl->info, cps[i]);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&mImpl->info, glyph, &advance, &lsb);
    const int penX = static_cast<int>(std::floor(pen));
    // The same split is done horizontally for each glyph: a pen at 10.6 gives column 10 and shift
    // 0.6.
    const float shiftX = pen - penX;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is relative to (penX, baseY) with y growing downward, so y0 is negative for ink
    // above the baseline.
    stbtt_GetGlyphBitmapBoxSubpixel(&mImpl->info, glyph, scale, scale, shiftX, shiftY, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    // A glyph with an empty box, such as a space, draws nothing but still advances the pen.
    if (w > 0 && h > 0)
    {
      mask.assign(static_cast<size_t>(w) * h, 0);
      // A stride equal to the width keeps the mask rows packed, which is the layout BlendMask is
      // given.
      stbtt_MakeGlyphBitmapSubpixel(&mImpl->info, mask.data(), w, h, w, scale, scale, shiftX, shiftY, glyph);
      canvas.BlendMask(mask.data(), w, h, w, penX + x0, baseY + y0, colour);
    }
    pen += advance * scale;
    if (i + 1 < cps.size())
      pen += stbtt_GetCodepointKernAdvance(&mImpl->info, cps[i], cps[i + 1]) * scale;
  }
}

} // namespace igraphics
} // namespace iplug
