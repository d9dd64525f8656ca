/*
 * Converts text between UTF-8 and UTF-16 and copies 8-bit text into fixed-size fields. decodeUtf8
 * reads one code point per call and appendUtf8 writes one. utf8ToUtf16 turns each decoded code
 * point into one unit or a surrogate pair, and utf16ToUtf8 joins pairs back before encoding. Both
 * fixed-field writers fill every unit after the text with zero.
 */
#include "VST3Strings.h"

namespace Steinberg
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

/** Decodes one code point at `p` (not past `end`) and advances `p`. */
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end)
{
  const unsigned char lead = *p++;
  if (lead < 0x80)
    return lead;

  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  }
  else if ((lead & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  }
  else if ((lead & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  }
  else
  {
    // Lead bytes F8 to FF and stray continuation bytes 80 to BF land here, each consuming one
    // byte.
    return kReplacement;
  }

  for (int i = 0; i < extra; ++i)
  {
    // On a short or broken sequence p stays on the failing byte, so the next call reads it again
    // as a new lead.
    if (p == end || (*p & 0xC0) != 0x80)
      return kReplacement;
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and surrogate
  // halves.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacement;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80)
  {
    out += static_cast<char>(cp);
  }
  else if (cp < 0x800)
  {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else if (cp < 0x10000)
  {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
} // namespace

void utf8ToUtf16(const char* src, char16* dst, int32 capacity)
{
  if (!dst || capacity <= 0)
    return;
  int32 n = 0;
  if (src)
  {
    const auto* p = reinterpret_cast<const unsigned char*>(src);
    const unsigned char* end = p + std::strlen(src);
    while (p < end)
    {
      const char32_t cp = decodeUtf8(p, end);
      const int32 units = cp >= 0x10000 ? 2 : 1;
      // One unit stays reserved for the terminator, and a pair that does not fit whole ends the
      // copy rather than being split: with capacity 3 and n at 1, a pair needs 3 > 2.
      if (n + units > capacity - 1)
        break;
      if (units == 2)
      {
        // For U+1F600, v is 0xF600, giving the units 0xD83D and 0xDE00.
        const char32_t v = cp - 0x10000;
        dst[n++] = static_cast<char16>(0xD800 + (v >> 10));
        dst[n++] = static_cast<char16>(0xDC00 + (v & 0x3FF));
      }
      else
      {
        dst[n++] = static_cast<char16>(cp);
      }
    }
  }
  for (int32 i = n; i < capacity; ++i)
    dst[i] = 0;
}

std::string utf16ToUtf8(const char16* src, int32 capacity)
{
  std::string out;
  if (!src)
    return out;
  for (int32 i = 0; i < capacity && src[i] != 0; ++i)
  {
    char32_t cp = src[i];
    // A high surrogate in the last readable unit, or a lone low one, becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)
    {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(src[i + 1]) - 0xDC00);
      ++i;
    }
    else if (cp >= 0xD800 && cp <= 0xDFFF)
    {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  return out;
}

void copyField(const char* src, char8* dst, int32 capacity)
{
  if (!dst || capacity <= 0)
    return;
  int32 n = 0;
  if (src)
  {
    // Truncates by bytes, keeping capacity - 1 of them at most.
    for (; n < capacity - 1 && src[n] != 0; ++n)
      dst[n] = src[n];
  }
  for (int32 i = n; i < capacity; ++i)
    dst[i] = 0;
}

} // namespace Steinberg
