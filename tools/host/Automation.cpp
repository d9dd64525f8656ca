/*
 * Turns automation text into parameter changes in two stages. parseAutomation splits each "time
 * name value" line into an AutomationLine that keeps its line number. resolveAutomation later
 * looks each name up on a plug-in, converts seconds to frames at the sample rate, normalises the
 * value and sorts the points by frame. readAutomationFile reads a size-capped file into the
 * parser, and parseSetting fills the same struct from a command-line "Name=value". Errors are
 * thrown as Error, prefixed "file:line: " where a line is known.
 */
#include "Automation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "HostError.h"
#include "HostFiles.h"

namespace vst3host
{
namespace
{
std::string trim(const std::string& text)
{
  // Strips spaces, tabs and the CR of CRLF line ends. An all-blank string gives an empty string.
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos)
    return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string formatTime(double seconds)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%g", seconds);
  return text;
}
} // namespace

bool parseNumber(const std::string& text, double& value)
{
  const std::string t = trim(text);
  if (t.empty())
    return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // The whole trimmed text must be consumed and the result finite. "1.5" passes, while "1.5s",
  // "inf" and "nan" fail.
  return end == t.c_str() + t.size() && std::isfinite(value);
}

std::vector<AutomationLine> parseAutomation(const std::string& text, const std::string& fileName)
{
  std::vector<AutomationLine> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw))
  {
    ++number;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#')
      continue;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    // The time comes before the first blank and the value after the last, so everything between is
    // the name. "1.5 Output Gain -3" gives the name "Output Gain". A line with only one blank
    // gives firstBlank == lastBlank and is refused.
    const size_t firstBlank = line.find_first_of(" \t");
    const size_t lastBlank = line.find_last_of(" \t");
    if (firstBlank == std::string::npos || firstBlank == lastBlank)
      throw Error(where + "expected \"time parameter value\"");
    AutomationLine entry;
    entry.line = number;
    entry.name = trim(line.substr(firstBlank, lastBlank - firstBlank));
    // Negative times are refused.
    if (!parseNumber(line.substr(0, firstBlank), entry.time) || entry.time < 0.0)
      throw Error(where + "the time must be a number of seconds, not \"" + line.substr(0, firstBlank) + "\"");
    if (!parseNumber(line.substr(lastBlank + 1), entry.value))
      throw Error(where + "the value must be a number, not \"" + line.substr(lastBlank + 1) + "\"");
    lines.push_back(entry);
  }
  return lines;
}

std::vector<AutomationLine> readAutomationFile(const std::string& path)
{
  // Room for a change in every block of 512 frames at 48 kHz for most of two hours (a line takes some 25 bytes);
  // all of it is held in memory, parsed, while the render runs, so an endless input has to end somewhere.
  constexpr size_t kMaxAutomationBytes = size_t{16} << 20;
  const std::vector<uint8_t> bytes = readFileBytes(path, "automation file", kMaxAutomationBytes);
  return parseAutomation(std::string(bytes.begin(), bytes.end()), path);
}

std::vector<AutomationPoint> resolveAutomation(const std::vector<AutomationLine>& lines, const PluginInstance& plugin,
                                               double sampleRate, const std::string& fileName)
{
  std::vector<AutomationPoint> points;
  points.reserve(lines.size());
  for (const AutomationLine& line : lines)
  {
    try
    {
      const ParameterInfo& param = plugin.resolveParameter(line.name);
      // Frames are 64-bit: a time beyond the last of them cannot be delivered, and converting it would wrap.
      const double frame = std::round(line.time * sampleRate);
      // The negated test also rejects NaN. 2^63 is the first value an int64_t cannot hold.
      if (!(frame >= 0.0 && frame < 9223372036854775808.0))
        throw Error("the time " + formatTime(line.time) + " s is beyond the last frame a render can reach");
      points.push_back({static_cast<int64_t>(frame), param.id, plugin.normalizedFromPlain(param, line.value)});
    }
    catch (const Error& e)
    {
      // Errors from resolving the name or from the frame check are rethrown with the file and line
      // in front.
      throw Error(fileName + ":" + std::to_string(line.line) + ": " + e.what());
    }
  }
  // The sort is stable, so points on the same frame keep their file order.
  std::stable_sort(points.begin(), points.end(),
                   [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });
  return points;
}

AutomationLine parseSetting(const std::string& text)
{
  // Splits at the last '=', so "A=B=0.5" gives the name "A=B".
  const size_t eq = text.rfind('=');
  AutomationLine setting;
  if (eq == std::string::npos)
    throw Error("--set expects \"Name=value\", not \"" + text + "\"");
  setting.name = trim(text.substr(0, eq));
  if (setting.name.empty())
    throw Error("--set expects \"Name=value\", not \"" + text + "\"");
  if (!parseNumber(text.substr(eq + 1), setting.value))
    throw Error("the value of \"" + setting.name + "\" must be a number, not \"" + trim(text.substr(eq + 1)) + "\"");
  return setting;
}

} // namespace vst3host
