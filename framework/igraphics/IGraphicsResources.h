#pragma once

#include <cstddef>
#include <string>

namespace iplug
{
namespace igraphics
{
/** One resource compiled into the module. Names are stored the way a resource script stores a quoted
 *  name: the double quotes are part of the name ("\"KNOB@2X.PNG\""). */
struct EmbeddedResource
{
  const char* type;
  const char* name;
  const unsigned char* data;
  size_t size;
};

/** The module's resources: on Linux a generated table compiled into the module (the module that links the
 *  graphics layer defines this function); on Windows the module's resource section. */
const EmbeddedResource* GetModuleResources(int& count);

/** The resource of `type` whose name, less its first and last character, equals `fileName` without regard to
 *  case; null when there is none. */
const EmbeddedResource* FindResource(const EmbeddedResource* table, int count, const char* type,
                                     const char* fileName);

/** The name a bitmap of `fileName` is stored under at `scale`: "%s@%dx%s", or the plain name at scale 1. */
std::string ScaledResourceName(const std::string& fileName, int scale);

/** The resource type of a file: its extension in upper case ("PNG"). */
std::string ResourceTypeOf(const std::string& fileName);

/** Looks a bitmap up in the order of the loader: from `startScale` to 3, then down to 1, each scale once.
 *  Returns the resource found (and its scale through `foundScale`) or null. */
const EmbeddedResource* LocateBitmapResource(const EmbeddedResource* table, int count, const std::string& fileName,
                                             int startScale, int& foundScale);

/** The scale the search starts from: the target scale, or for target scale 0 the smallest whole number not
 *  below the screen's scale. */
int StartScaleFor(int targetScale, float screenScale);

} // namespace igraphics
} // namespace iplug
