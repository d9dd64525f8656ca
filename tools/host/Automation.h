#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PluginInstance.h"

namespace vst3host
{
/** One line of an automation file: at `time` seconds, parameter `name` takes the real value `value`. */
struct AutomationLine
{
  int line = 0;
  double time = 0.0;
  std::string name;
  double value = 0.0;
};

/** A parameter change at an absolute frame, already normalised. */
struct AutomationPoint
{
  int64_t frame = 0;
  vst::ParamID id = 0;
  double normalized = 0.0;
};

/** Reads "time parameter value" lines: seconds, the parameter's title (which may contain blanks) or ID, and the
 *  real value. Blank lines and lines starting with '#' are skipped. Throws Error naming the file and line. */
std::vector<AutomationLine> parseAutomation(const std::string& text, const std::string& fileName);
std::vector<AutomationLine> readAutomationFile(const std::string& path);

/** The lines resolved against the plug-in's parameters, in time order (lines of equal time keep their order). */
std::vector<AutomationPoint> resolveAutomation(const std::vector<AutomationLine>& lines,
                                               const PluginInstance& plugin, double sampleRate,
                                               const std::string& fileName);

/** "Name=value" as given on the command line; throws Error when it is not of that form. */
AutomationLine parseSetting(const std::string& text);

/** A real number, the whole of `text`; false otherwise. */
bool parseNumber(const std::string& text, double& value);

} // namespace vst3host
