/*
 * Builds resource names and finds embedded resources. The type comes from the file's extension in
 * upper case. A bitmap's name at a scale inserts "@Nx" before the extension. LocateBitmapResource
 * tries scales in turn until FindResource matches a stored name, with its quote characters
 * stripped, regardless of case. StartScaleFor picks the scale the search begins with.
 */
#include "IGraphicsResources.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace iplug
{
namespace igraphics
{
namespace
{
bool EqualNoCase(const char* a, size_t na, const char* b, size_t nb)
{
  if (na != nb)
    return false;
  for (size_t i = 0; i < na; ++i)
  {
    // Each char is cast to unsigned char because passing a negative value to tolower is undefined.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
} // namespace

const EmbeddedResource* FindResource(const EmbeddedResource* table, int count, const char* type,
                                     const char* fileName)
{
  if (!table || !type || !fileName)
    return nullptr;
  const size_t wantedLen = std::strlen(fileName);
  for (int i = 0; i < count; ++i)
  {
    const EmbeddedResource& res = table[i];
    // The type must match exactly and with case, unlike the name; entries with a null type or name
    // are skipped.
    if (!res.type || !res.name || std::strcmp(res.type, type) != 0)
      continue;
    const size_t len = std::strlen(res.name);
    // A name shorter than two characters cannot hold the two characters stripped below.
    if (len < 2)
      continue;
    if (EqualNoCase(res.name + 1, len - 2, fileName, wantedLen))
      return &res;
  }
  return nullptr;
}

std::string ScaledResourceName(const std::string& fileName, int scale)
{
  if (scale == 1)
    return fileName;
  const size_t dot = fileName.find_last_of('.');
  const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
  // The 16 spare bytes hold '@', any int's digits and sign, 'x' and the terminator.
  std::vector<char> buf(base.size() + ext.size() + 16);
  std::snprintf(buf.data(), buf.size(), "%s@%dx%s", base.c_str(), scale, ext.c_str());
  return buf.data();
}

std::string ResourceTypeOf(const std::string& fileName)
{
  const size_t dot = fileName.find_last_of('.');
  // A name with no dot gives an empty type.
  std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  for (char& ch : ext)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext;
}

int StartScaleFor(int targetScale, float screenScale)
{
  if (targetScale > 0)
    return targetScale;
  // A zero, negative or NaN screen scale falls back to 1.
  if (!(screenScale > 0.f))
    return 1;
  // Rounds up: 1.5 gives 2, 2.0 stays 2, and 0.5 gives 1.
  return std::max(1, static_cast<int>(std::ceil(screenScale)));
}

const EmbeddedResource* LocateBitmapResource(const EmbeddedResource* table, int count, const std::string& fileName,
                                             int startScale, int& foundScale)
{
  const std::string type = ResourceTypeOf(fileName);
  // The start scale comes first, then 3 down to 1 skipping it: start 2 gives 2, 3, 1, and start 5
  // gives 5, 3, 2, 1.
  std::vector<int> order{startScale};
  for (int s = 3; s >= 1; --s)
  {
    if (s != startScale)
      order.push_back(s);
  }
  for (int s : order)
  {
    if (const EmbeddedResource* res = FindResource(table, count, type.c_str(), ScaledResourceName(fileName, s).c_str()))
    {
      foundScale = s;
      return res;
    }
  }
  // A foundScale of 0 marks that no scale matched.
  foundScale = 0;
  return nullptr;
}

} // namespace igraphics
} // namespace iplug
