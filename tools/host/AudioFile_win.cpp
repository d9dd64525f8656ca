// Audio files in the Windows build, which has no libsndfile: WAV only, read as PCM (8 to 32 bits) or float
// (32 or 64 bits) and written as 32-bit float, with the same scaling as libsndfile's (PCM divided by 2^(bits-1)).

#include "AudioFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "HostError.h"

namespace vst3host
{
namespace
{
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string extensionOf(const std::string& path)
{
  const auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

double pcmSample(const unsigned char* p, int bytes)
{
  switch (bytes)
  {
  case 1: return (static_cast<int>(p[0]) - 128) / 128.0; // 8-bit WAV is unsigned
  case 2: return static_cast<int16_t>(le16(p)) / 32768.0;
  case 3:
  {
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (v & 0x800000)
      v -= 0x1000000;
    return v / 8388608.0;
  }
  default: return static_cast<int32_t>(le32(p)) / 2147483648.0;
  }
}

void put16(std::string& out, uint16_t v)
{
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
} // namespace

AudioBuffer readAudioFile(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::u8path(path), ec))
    throw Error("cannot read audio file '" + path + "': no such file");
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto fail = [&](const std::string& why) { return Error("cannot read audio file '" + path + "': " + why); };
  if (!in.good() && !in.eof())
    throw fail("read error");
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw fail("not a WAV file (the Windows build reads WAV only)");

  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  for (size_t pos = 12; pos + 8 <= bytes.size();)
  {
    const unsigned char* chunk = bytes.data() + pos;
    const size_t size = le32(chunk + 4);
    const size_t avail = std::min(size, bytes.size() - pos - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16)
    {
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = le32(chunk + 12);
      bits = le16(chunk + 22);
      // The extensible header names the real format in the first two bytes of its sub-format.
      if (format == kFormatExtensible && avail >= 40)
        format = le16(chunk + 32);
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      data = chunk + 8;
      dataSize = avail;
    }
    pos += 8 + size + (size & 1);
  }
  if (channels == 0 || rate == 0 || !data)
    throw fail("no audio in it");
  const bool isFloat = format == kFormatFloat && (bits == 32 || bits == 64);
  const bool isPcm = format == kFormatPcm && bits >= 8 && bits <= 32 && bits % 8 == 0;
  if (!isFloat && !isPcm)
    throw fail("unsupported WAV sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");

  const int sampleBytes = bits / 8;
  const size_t frameBytes = static_cast<size_t>(sampleBytes) * channels;
  const size_t frames = dataSize / frameBytes;
  AudioBuffer audio;
  audio.sampleRate = rate;
  audio.channels.assign(channels, std::vector<double>(frames));
  for (size_t i = 0; i < frames; ++i)
  {
    for (size_t c = 0; c < channels; ++c)
    {
      const unsigned char* p = data + i * frameBytes + c * static_cast<size_t>(sampleBytes);
      double v;
      if (isFloat && bits == 32)
      {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
      }
      else if (isFloat)
      {
        std::memcpy(&v, p, 8);
      }
      else
      {
        v = pcmSample(p, sampleBytes);
      }
      audio.channels[c][i] = v;
    }
  }
  return audio;
}

void writeAudioFile(const std::string& path, const AudioBuffer& audio)
{
  const std::string ext = extensionOf(path);
  if (ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".caf")
    throw Error("cannot write audio file '" + path + "': the Windows build writes WAV only");
  const uint16_t channels = static_cast<uint16_t>(audio.channelCount());
  const uint32_t frames = static_cast<uint32_t>(audio.frames());
  const uint32_t dataBytes = frames * channels * 4u;

  std::string out;
  out.reserve(58 + dataBytes);
  out += "RIFF";
  put32(out, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
  out += "WAVE";
  out += "fmt ";
  put32(out, 18);
  put16(out, kFormatFloat);
  put16(out, channels);
  put32(out, static_cast<uint32_t>(audio.sampleRate));
  put32(out, static_cast<uint32_t>(audio.sampleRate) * channels * 4u);
  put16(out, static_cast<uint16_t>(channels * 4u));
  put16(out, 32);
  put16(out, 0);
  // Formats other than PCM carry the frame count in a fact chunk.
  out += "fact";
  put32(out, 4);
  put32(out, frames);
  out += "data";
  put32(out, dataBytes);
  // Float files keep what goes beyond full scale, as the plug-in produced it.
  for (uint32_t i = 0; i < frames; ++i)
  {
    for (uint16_t c = 0; c < channels; ++c)
    {
      const float f = static_cast<float>(audio.channels[c][i]);
      char b[4];
      std::memcpy(b, &f, 4);
      out.append(b, 4);
    }
  }

  std::ofstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file)
    throw Error("cannot write audio file '" + path + "': write failed");
}

} // namespace vst3host
