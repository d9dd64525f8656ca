#pragma once

#include <string>
#include <vector>

namespace vst3host
{
/** Windows: the arguments after the program's name (wmain's), in UTF-8, the encoding of every name the host
 *  takes; an unpaired surrogate, which no UTF-8 can hold, becomes U+FFFD. */
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv);
} // namespace vst3host
