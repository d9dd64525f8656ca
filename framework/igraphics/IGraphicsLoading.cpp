/*
 * Loads embedded bitmaps and fonts into IGraphics. Lookups use the table given to
 * SetResourceTable, or the module's own resources when none was set. Decoded bitmaps are cached
 * per resource entry and fonts are kept by ID, both under mCacheMutex, so loading the same
 * resource again reuses the decoded pixels.
 */
#include "IGraphics.h"

#include <mutex>

#include "IGraphicsImage.h"

namespace iplug
{
namespace igraphics
{
void IGraphics::SetResourceTable(const EmbeddedResource* table, int count)
{
  mResources = table;
  // A null table forces the count to 0, so later lookups fall back to the module's resources.
  mNResources = table ? count : 0;
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!fileName)
    return IBitmap();
  int count = mNResources;
  // GetModuleResources overwrites count, so mNResources only applies when a table was set.
  const EmbeddedResource* table = mResources ? mResources : GetModuleResources(count);
  const int startScale = StartScaleFor(targetScale, mScreenScale);
  int foundScale = 0;
  const EmbeddedResource* res = LocateBitmapResource(table, count, fileName, startScale, foundScale);
  if (!res)
    return IBitmap();

  std::lock_guard<std::mutex> lock(mCacheMutex);
  // The key is the entry's address, so names that resolve to the same entry share one APIBitmap.
  // nStates and orientation live in each returned IBitmap.
  auto it = mBitmapCache.find(res);
  if (it == mBitmapCache.end())
  {
    PixelImage image;
    if (!DecodePNG(res->data, res->size, image))
      return IBitmap();
    // APIBitmap records the scale actually found, which can differ from startScale; the IBitmap
    // returned below carries startScale.
    it = mBitmapCache.emplace(res, std::make_unique<APIBitmap>(std::move(image), foundScale)).first;
  }
  return IBitmap(it->second.get(), nStates, framesAreHorizontal, startScale, fileName);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;
  int count = mNResources;
  const EmbeddedResource* table = mResources ? mResources : GetModuleResources(count);
  const EmbeddedResource* res = FindResource(table, count, ResourceTypeOf(fileName).c_str(), fileName);
  if (!res)
    return false;
  auto font = std::make_unique<IFontData>();
  // A font that fails to load is dropped, and any font already under fontID stays.
  if (!font->Load(res->data, res->size))
    return false;
  std::lock_guard<std::mutex> lock(mCacheMutex);
  // Assignment replaces and destroys any font already stored under this ID.
  mFonts[fontID] = std::move(font);
  return true;
}

const IFontData* IGraphics::GetFont(const std::string& fontID) const
{
  std::lock_guard<std::mutex> lock(mCacheMutex);
  auto it = mFonts.find(fontID);
  // The pointer stays owned by mFonts.
  return it == mFonts.end() ? nullptr : it->second.get();
}

} // namespace igraphics
} // namespace iplug
