/*
 * Converts between the UTF-16 fields of the VST3 interfaces and UTF-8 strings, reads fixed 8-bit
 * fields that may lack a terminator, and writes 16-byte identifiers as hexadecimal. Both
 * converters stop at the field's capacity. toUtf8 turns an unpaired surrogate into U+FFFD, and
 * toUtf16 does the same for a byte that starts no sequence or whose sequence runs past the end.
 */
#include <cstdio>

#include "HostRef.h"

namespace vst3host
{
std::string toUtf8(const Steinberg::char16* text, int capacity)
{
  std::string out;
  if (!text)
    return out;
  for (int i = 0; i < capacity && text[i]; ++i)
  {
    uint32_t c = text[i];
    // A high surrogate followed within capacity by a low one is combined: D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600, and i skips over the low unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80)
      out += static_cast<char>(c);
    else if (c < 0x800)
    {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void toUtf16(const std::string& text, Steinberg::char16* field, int capacity)
{
  if (!field || capacity <= 0)
    return;
  int n = 0;
  for (size_t i = 0; i < text.size();)
  {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80)
      c = b;
    else if ((b & 0xE0) == 0xC0 && i + 1 < text.size())
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu), len = 2;
    else if ((b & 0xF0) == 0xE0 && i + 2 < text.size())
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu),
      len = 3;
    else if ((b & 0xF8) == 0xF0 && i + 3 < text.size())
      c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu),
      len = 4;
    i += len;
    const int units = c >= 0x10000 ? 2 : 1;
    // Keeping n + units below capacity saves one unit for the terminator and never splits a pair.
    // With capacity 4 and two units written, a pair would reach 4, so conversion stops there.
    if (n + units >= capacity)
      break;
    if (units == 2)
    {
      field[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      field[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    else
      field[n++] = static_cast<char16_t>(c);
  }
  // Zero-fills the rest of the field, so at least its last unit is always a terminator.
  for (int i = n; i < capacity; ++i)
    field[i] = 0;
}

std::string fieldText(const char* field, int capacity)
{
  int n = 0;
  while (n < capacity && field[n])
    ++n;
  return std::string(field, static_cast<size_t>(n));
}

std::string uidText(const Steinberg::TUID uid)
{
  std::string out;
  char digits[3];
  for (int i = 0; i < 16; ++i)
  {
    // Each byte becomes two upper-case digits in memory order, 32 digits in all. digits holds the
    // two digits plus the terminator.
    std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(uid[i]));
    out += digits;
  }
  return out;
}

} // namespace vst3host
