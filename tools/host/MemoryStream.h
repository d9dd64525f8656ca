#pragma once

#include <cstdint>
#include <vector>

#include "HostObject.h"

namespace vst3host
{
/** A state stream in memory. Reading at the end delivers nothing and succeeds, as hosts' streams do; a test can
 *  have it report failure there, as a few hosts' streams do. Seeking before the start is refused. */
class MemoryStream : public HostObject<Steinberg::IBStream>
{
public:
  enum class AtEnd
  {
    ReportsSuccess,
    ReportsFailure
  };

  explicit MemoryStream(std::vector<uint8_t> bytes = {}, AtEnd atEnd = AtEnd::ReportsSuccess);

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<uint8_t>& bytes() const { return mBytes; }
  Steinberg::int64 position() const { return mPosition; }
  void rewind() { mPosition = 0; }

protected:
  ~MemoryStream() override = default;

  std::vector<uint8_t> mBytes;
  Steinberg::int64 mPosition = 0;
  AtEnd mAtEnd;
};

} // namespace vst3host
