#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "IGraphicsCanvas.h"

namespace iplug
{
namespace igraphics
{
/** A TrueType face read from memory that stays valid for the font's lifetime (an embedded resource). */
class IFontData
{
public:
  IFontData();
  ~IFontData();
  IFontData(const IFontData&) = delete;
  IFontData& operator=(const IFontData&) = delete;

  bool Load(const unsigned char* data, size_t size);
  bool IsValid() const { return mValid; }

  /** Advance width of a UTF-8 text at an em size in pixels. */
  float MeasureText(const std::string& text, float emPixels) const;
  /** Ascent (positive) and descent (negative) at an em size in pixels. */
  void GetVMetrics(float emPixels, float& ascent, float& descent) const;
  /** Draws a UTF-8 text with its baseline starting at (x, baseline), device pixels. */
  void DrawText(Canvas& canvas, const std::string& text, float x, float baseline, float emPixels,
                const IColor& colour) const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
  bool mValid = false;
};

} // namespace igraphics
} // namespace iplug
