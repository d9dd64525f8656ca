/*
 * Converts each wide argument after the program's name to UTF-8. One WideCharToMultiByte call
 * measures the output size, and a second one converts into a string of that size.
 */
#include "CommandLine.h"

#include <cwchar>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vst3host
{
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
  {
    const int length = static_cast<int>(std::wcslen(argv[i]));
    std::string text;
    // An empty argument stays an empty string, so arguments keep their positions.
    if (length > 0)
    {
      text.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, argv[i], length, nullptr, 0, nullptr, nullptr)));
      WideCharToMultiByte(CP_UTF8, 0, argv[i], length, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    }
    args.push_back(std::move(text));
  }
  return args;
}
} // namespace vst3host
