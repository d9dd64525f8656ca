#pragma once

#include <cstddef>

#include "IGraphicsStructs.h"

namespace iplug
{
namespace igraphics
{
/** Decodes a PNG held in memory into premultiplied RGBA; palette images honour their transparency chunk.
 *  Returns false (and leaves `out` empty) for data that is not a readable PNG. */
bool DecodePNG(const unsigned char* data, size_t size, PixelImage& out);

} // namespace igraphics
} // namespace iplug
