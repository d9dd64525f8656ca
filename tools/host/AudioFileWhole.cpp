// Whole files in memory, for the tests and small tools: the same streaming reader and writer that renders use,
// so both file backends share them.
#include <cstdint>
#include <string>
#include <vector>

#include "AudioFile.h"

namespace vst3host
{
AudioBuffer readAudioFile(const std::string& path)
{
  AudioFileReader reader(path);
  AudioBuffer audio;
  audio.sampleRate = reader.sampleRate();
  audio.channels.assign(static_cast<size_t>(reader.channelCount()), {});
  constexpr int64_t kPiece = 8192;
  std::vector<std::vector<double>> piece(audio.channels.size(), std::vector<double>(kPiece));
  std::vector<double*> pointers;
  for (auto& channel : piece)
    pointers.push_back(channel.data());
  while (const int64_t got = reader.read(pointers.data(), kPiece))
  {
    for (size_t c = 0; c < piece.size(); ++c)
      audio.channels[c].insert(audio.channels[c].end(), piece[c].begin(), piece[c].begin() + got);
  }
  return audio;
}

void writeAudioFile(const std::string& path, const AudioBuffer& audio)
{
  AudioFileWriter writer(path, path);
  writer.begin(audio.channelCount(), audio.sampleRate);
  std::vector<const double*> pointers;
  for (const auto& channel : audio.channels)
    pointers.push_back(channel.data());
  writer.write(pointers.data(), audio.frames());
  writer.finish();
}

} // namespace vst3host
