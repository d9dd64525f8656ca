#pragma once

#include <stdexcept>
#include <string>

namespace vst3host
{
/** A failure the host reports to its user in one line: a file that cannot be read, a module that does not load,
 *  a parameter that does not exist. */
class Error : public std::runtime_error
{
public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vst3host
