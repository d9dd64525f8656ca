#pragma once

#include <string>

#include "VST3Base.h"

namespace Steinberg
{
/** Copies UTF-8 text into a fixed UTF-16 field of `capacity` units, always zero-terminated and zero behind the
 *  text; a character that does not fit whole is left out. Invalid UTF-8 bytes become U+FFFD. */
void utf8ToUtf16(const char* src, char16* dst, int32 capacity);

/** Reads a UTF-16 field of at most `capacity` units (it need not be terminated) as UTF-8. */
std::string utf16ToUtf8(const char16* src, int32 capacity);

/** Copies text into a fixed 8-bit field of `capacity` bytes, always zero-terminated and zero behind the text. */
void copyField(const char* src, char8* dst, int32 capacity);

} // namespace Steinberg
