/*
 * Decodes an in-memory PNG through a private stb_image build, converts it to RGBA with colour
 * premultiplied by alpha, and then frees stb's buffer.
 */
#include "IGraphicsImage.h"

#include <climits>

// stb is compiled here, privately, so that a host loading several modules never sees our copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace iplug
{
namespace igraphics
{
bool DecodePNG(const unsigned char* data, size_t size, PixelImage& out)
{
  // Reset first, so every failure path returns with out empty.
  out = PixelImage();
  if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
    return false;
  int w = 0, h = 0, comp = 0;
  // Requesting 4 components makes stb expand grey, RGB and palette images to RGBA, so the loop can
  // assume 4 bytes per pixel.
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels)
    return false;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  out.rgba.reset(new unsigned char[n * 4u]);
  for (size_t i = 0; i < n; ++i)
  {
    const unsigned a = pixels[i * 4 + 3];
    for (int c = 0; c < 3; ++c)
      out.rgba[i * 4 + c] = static_cast<unsigned char>((pixels[i * 4 + c] * a + 127u) / 255u);
    out.rgba[i * 4 + 3] = static_cast<unsigned char>(a);
  }
  // The size is set only after the pixels are filled.
  out.width = w;
  out.height = h;
  stbi_image_free(pixels);
  return true;
}

} // namespace igraphics
} // namespace iplug
