#include "AudioFile.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "HostError.h"

namespace vst3host
{
namespace
{
constexpr sf_count_t kChunkFrames = 8192;

/** libsndfile's last error, as one line without its closing full stop. */
std::string libraryMessage()
{
  std::string message = sf_strerror(nullptr);
  for (char& c : message)
  {
    if (c == '\n')
      c = ' ';
  }
  while (!message.empty() && (message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return message;
}

int formatFor(const std::string& path)
{
  std::string ext = path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.'));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".aif" || ext == ".aiff")
    return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
  if (ext == ".flac")
    return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  if (ext == ".caf")
    return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
  return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}
} // namespace

AudioBuffer readAudioFile(const std::string& path)
{
  if (::access(path.c_str(), F_OK) != 0)
    throw Error("cannot read audio file '" + path + "': no such file");
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    throw Error("cannot read audio file '" + path + "': " + libraryMessage());
  AudioBuffer audio;
  audio.sampleRate = info.samplerate;
  if (info.channels <= 0 || info.samplerate <= 0)
  {
    sf_close(file);
    throw Error("cannot read audio file '" + path + "': no audio in it");
  }
  audio.channels.assign(static_cast<size_t>(info.channels), {});
  for (auto& channel : audio.channels)
    channel.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)));

  std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * info.channels));
  for (;;)
  {
    const sf_count_t got = sf_readf_double(file, interleaved.data(), kChunkFrames);
    if (got <= 0)
      break;
    for (sf_count_t i = 0; i < got; ++i)
    {
      for (int c = 0; c < info.channels; ++c)
        audio.channels[static_cast<size_t>(c)].push_back(interleaved[static_cast<size_t>(i * info.channels + c)]);
    }
  }
  const int error = sf_error(file);
  sf_close(file);
  if (error != SF_ERR_NO_ERROR)
    throw Error("cannot read audio file '" + path + "': " + sf_error_number(error));
  return audio;
}

void writeAudioFile(const std::string& path, const AudioBuffer& audio)
{
  SF_INFO info = {};
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.channels = audio.channelCount();
  info.format = formatFor(path);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    throw Error("cannot write audio file '" + path + "': " + libraryMessage());
  // Float files keep what goes beyond full scale, as the plug-in produced it.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);

  const int channels = audio.channelCount();
  const sf_count_t total = audio.frames();
  std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * channels));
  bool ok = true;
  for (sf_count_t start = 0; start < total && ok; start += kChunkFrames)
  {
    const sf_count_t n = std::min(kChunkFrames, total - start);
    for (sf_count_t i = 0; i < n; ++i)
    {
      for (int c = 0; c < channels; ++c)
        interleaved[static_cast<size_t>(i * channels + c)] = audio.channels[static_cast<size_t>(c)][static_cast<size_t>(start + i)];
    }
    ok = sf_writef_double(file, interleaved.data(), n) == n;
  }
  const int closed = sf_close(file);
  if (!ok || closed != 0)
    throw Error("cannot write audio file '" + path + "': " + (ok ? sf_error_number(closed) : "write failed"));
}

} // namespace vst3host
