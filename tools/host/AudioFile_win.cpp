// Audio files in the Windows build, which has no libsndfile: WAV only, read as PCM (8 to 32 bits) or float
// (32 or 64 bits) and written as 32-bit float, with the same scaling as libsndfile's (PCM divided by 2^(bits-1)).
// Both directions go a piece at a time; the writer fills in the sizes in the header when it finishes.

#include "AudioFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "FloatSamples.h"
#include "HostError.h"
#include "HostFiles.h"

namespace vst3host
{
namespace
{
// WAV format tags as they appear in the first two bytes of the fmt chunk. The reader replaces the
// extensible tag with the tag from its sub-format.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Frames per fwrite call in the writer, so that its byte buffer stays bounded however many frames
// one write() receives.
constexpr int64_t kPiece = 8192;

// Reads little-endian values. The top byte is widened to uint32_t before the shift by 24, so it
// never lands in a signed int's sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Returns the lower-cased extension with its dot, or an empty string when there is no dot. For
// example, "Out.WAV" gives ".wav".
std::string extensionOf(const std::string& path)
{
  const auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Scales a little-endian PCM sample of 1 to 4 bytes by 2^(bits-1). For 16 bits, 0x8000 gives
// -32768/32768 = -1.0, and 0x7FFF gives just under 1.
double pcmSample(const unsigned char* p, int bytes)
{
  switch (bytes)
  {
  case 1: return (static_cast<int>(p[0]) - 128) / 128.0; // 8-bit WAV is unsigned
  case 2: return static_cast<int16_t>(le16(p)) / 32768.0;
  case 3:
  {
    // Sign-extends 24 bits by hand. 0xFFFFFF has bit 23 set, so it becomes 0xFFFFFF - 0x1000000 =
    // -1, which scales to -1/8388608.
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (v & 0x800000)
      v -= 0x1000000;
    return v / 8388608.0;
  }
  default: return static_cast<int32_t>(le32(p)) / 2147483648.0;
  }
}

// Appends a value low byte first, the order every WAV header field uses.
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

// Returns the four bytes of one value, for patching a header field in place.
std::string le32Bytes(uint32_t v)
{
  std::string s;
  put32(s, v);
  return s;
}
} // namespace

// Holds the reader's state. frames is what the file really holds, declared is what its header
// claims, and position counts the frames already delivered; bytes is reused across reads.
struct AudioFileReader::Impl
{
  std::string path;
  std::FILE* file = nullptr;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  int64_t frames = 0;
  int64_t declared = 0;
  int64_t position = 0;
  std::vector<unsigned char> bytes;

  Error fail(const std::string& why) const { return Error("cannot read audio file '" + path + "': " + why); }

  // Returns false on a short read, whether from end of file or from an error; callers use ferror
  // to tell the two apart.
  bool readExactly(void* buffer, size_t n) { return std::fread(buffer, 1, n, file) == n; }
};

AudioFileReader::AudioFileReader(const std::string& path) : mImpl(std::make_unique<Impl>())
{
  Impl& d = *mImpl;
  d.path = path;
  std::error_code ec;
  // Checked before opening, so a missing file is reported as "no such file" rather than as a
  // system error.
  if (!std::filesystem::exists(std::filesystem::u8path(path), ec))
    throw d.fail("no such file");
  errno = 0;
  d.file = platform::openFile(path, "rb");
  if (!d.file)
    throw d.fail(systemReason());
  unsigned char header[12];
  if (!d.readExactly(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
  {
    if (std::ferror(d.file))
      throw d.fail(systemReason());
    throw d.fail("not a WAV file (the Windows build reads WAV only)");
  }

  int64_t dataAt = -1, dataSize = 0;
  bool haveFormat = false;
  // Walks the chunks after the 12-byte RIFF header; each has an 8-byte id and size. The walk stops
  // once both fmt and data are found, or when a seek or header read fails at the end of the file.
  for (int64_t pos = 12;;)
  {
    unsigned char chunk[8];
    if (_fseeki64(d.file, pos, SEEK_SET) != 0 || !d.readExactly(chunk, 8))
      break;
    const int64_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16)
    {
      // Reads at most 40 bytes: 16 for a plain fmt body, 40 for an extensible one. The zero fill
      // leaves unread fields as zeros.
      unsigned char fmt[40] = {};
      const size_t n = static_cast<size_t>(std::min<int64_t>(size, 40));
      if (!d.readExactly(fmt, n))
        break;
      d.format = le16(fmt);
      d.channels = le16(fmt + 2);
      d.rate = le32(fmt + 4);
      d.bits = le16(fmt + 14);
      // The extensible header names the real format in the first two bytes of its sub-format.
      if (d.format == kFormatExtensible && n >= 40)
        d.format = le16(fmt + 24);
      haveFormat = true;
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      // dataAt is the first sample byte, just past the chunk's 8-byte header.
      dataAt = pos + 8;
      dataSize = size;
    }
    if (haveFormat && dataAt >= 0)
      break;
    // Chunks of odd size are followed by one pad byte, so a 17-byte chunk at pos puts the next one
    // at pos + 26.
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat || d.channels == 0 || d.rate == 0 || dataAt < 0)
    throw d.fail("no audio in it");
  // For example, 12-bit PCM or 16-bit float is refused here.
  const bool isFloat = d.format == kFormatFloat && (d.bits == 32 || d.bits == 64);
  const bool isPcm = d.format == kFormatPcm && d.bits >= 8 && d.bits <= 32 && d.bits % 8 == 0;
  if (!isFloat && !isPcm)
    throw d.fail("unsupported WAV sample format " + std::to_string(d.format) + " with " + std::to_string(d.bits) +
                 " bits");
  // A data chunk that claims more than the file holds is read to the file's end, where the read fails: the file
  // was cut short. But a writer that cannot go back to the header (one writing to a pipe) leaves a size near
  // 2^31 or 2^32 there, which declares no length.
  _fseeki64(d.file, 0, SEEK_END);
  const int64_t fileSize = _ftelli64(d.file);
  const int64_t frameBytes = static_cast<int64_t>(d.bits / 8) * d.channels;
  const int64_t declaredBytes = dataSize;
  // Example: data declares 1,000,000 bytes but only 400,000 follow dataAt. Stereo 16-bit has
  // 4-byte frames, so frames = 100,000 and declared = 250,000, and read() throws once it reaches
  // 100,000.
  dataSize = std::min(dataSize, std::max<int64_t>(fileSize - dataAt, 0));
  d.frames = dataSize / frameBytes;
  // A declared size at or above 0x7FFF0000 is treated as unknown. Setting declared to frames means
  // reaching the end is never reported as truncation.
  d.declared = declaredBytes >= 0x7FFF0000 ? d.frames : declaredBytes / frameBytes;
  if (_fseeki64(d.file, dataAt, SEEK_SET) != 0)
    throw d.fail(systemReason());
}

AudioFileReader::~AudioFileReader()
{
  if (mImpl->file)
    std::fclose(mImpl->file);
}

double AudioFileReader::sampleRate() const { return mImpl->rate; }
int AudioFileReader::channelCount() const { return mImpl->channels; }
int64_t AudioFileReader::frames() const { return mImpl->frames; }

int64_t AudioFileReader::read(double* const* channels, int64_t frames)
{
  Impl& d = *mImpl;
  // n is the number of frames left, capped at the request. It is 0 once everything has been
  // delivered.
  const int64_t n = std::clamp<int64_t>(d.frames - d.position, 0, frames);
  if (n == 0)
  {
    // The data ran out short of what the header declared, so this raises an error instead of
    // returning 0.
    if (d.position < d.declared)
      throw d.fail("the file ends after " + std::to_string(d.position) + " of the " + std::to_string(d.declared) +
                   " frames it declares");
    return 0;
  }
  const int sampleBytes = d.bits / 8;
  const size_t frameBytes = static_cast<size_t>(sampleBytes) * d.channels;
  d.bytes.resize(static_cast<size_t>(n) * frameBytes);
  errno = 0;
  if (!d.readExactly(d.bytes.data(), d.bytes.size()))
    throw d.fail(std::ferror(d.file) ? systemReason() : "the file ended early");
  // Deinterleaves the samples. Sample c of frame i starts at i*frameBytes + c*sampleBytes; for
  // stereo 24-bit, channel 1 of frame 2 is at byte 2*6 + 3 = 15.
  for (int64_t i = 0; i < n; ++i)
  {
    for (size_t c = 0; c < d.channels; ++c)
    {
      const unsigned char* p = d.bytes.data() + static_cast<size_t>(i) * frameBytes + c * static_cast<size_t>(sampleBytes);
      double v;
      if (d.format == kFormatFloat && d.bits == 32)
      {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
      }
      else if (d.format == kFormatFloat)
        std::memcpy(&v, p, 8);
      else
        v = pcmSample(p, sampleBytes);
      channels[c][i] = v;
    }
  }
  d.position += n;
  return n;
}

// frames counts everything written so far, for the sizes that finish() patches into the header.
struct AudioFileWriter::Impl
{
  std::string path;
  std::string name;
  std::FILE* file = nullptr;
  uint16_t channels = 0;
  int64_t frames = 0;
  std::vector<char> bytes;

  Error fail(const std::string& why) const { return Error("cannot write audio file '" + name + "': " + why); }
  // Writes every byte or throws.
  void put(const std::string& bytes_)
  {
    errno = 0;
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file) != bytes_.size())
      throw fail(systemReason());
  }
};

AudioFileWriter::AudioFileWriter(std::string path, std::string formatName) : mImpl(std::make_unique<Impl>())
{
  mImpl->path = std::move(path);
  mImpl->name = std::move(formatName);
}

AudioFileWriter::~AudioFileWriter()
{
  if (mImpl->file)
    std::fclose(mImpl->file);
}

// The header's sizes are those of an empty file until finish() knows the length.
void AudioFileWriter::begin(int channels, double sampleRate)
{
  Impl& d = *mImpl;
  // The extension comes from name, not path. AIFF, FLAC and CAF are refused, and anything else,
  // including no extension, is written as WAV.
  const std::string ext = extensionOf(d.name);
  if (ext == ".aif" || ext == ".aiff" || ext == ".flac" || ext == ".caf")
    throw d.fail("the Windows build writes WAV only");
  errno = 0;
  d.file = platform::openFile(d.path, "wb");
  if (!d.file)
    throw d.fail(systemReason());
  d.channels = static_cast<uint16_t>(channels);
  // The sample rate is truncated to whole hertz.
  const uint32_t rate = static_cast<uint32_t>(sampleRate);
  std::string out;
  out += "RIFF";
  // The RIFF size counts everything after this field: 4 for "WAVE", 26 for fmt, 12 for fact and 8
  // for the data header, 50 in all. The header is 58 bytes long.
  put32(out, 4 + (8 + 18) + (8 + 4) + 8);
  out += "WAVE";
  out += "fmt ";
  // The fmt body is the 16 standard bytes plus a cbSize of 0.
  put32(out, 18);
  put16(out, kFormatFloat);
  put16(out, d.channels);
  put32(out, rate);
  // Byte rate and block align: 48000 Hz stereo gives 384000 bytes per second and 8 bytes per
  // frame.
  put32(out, rate * d.channels * 4u);
  put16(out, static_cast<uint16_t>(d.channels * 4u));
  put16(out, 32);
  put16(out, 0);
  // Formats other than PCM carry the frame count in a fact chunk.
  out += "fact";
  put32(out, 4);
  put32(out, 0);
  out += "data";
  put32(out, 0);
  d.put(out);
}

void AudioFileWriter::write(const double* const* channels, int64_t frames)
{
  Impl& d = *mImpl;
  if (!d.file)
    throw d.fail("the file is not open");
  // The sizes in the header are 32-bit.
  if ((d.frames + frames) * d.channels * 4 > 0xFFFFFFFFll - 58)
    throw d.fail("too long for a WAV file");
  for (int64_t start = 0; start < frames; start += kPiece)
  {
    const int64_t n = std::min(kPiece, frames - start);
    d.bytes.resize(static_cast<size_t>(n) * d.channels * 4u);
    char* p = d.bytes.data();
    // Float files keep what goes beyond full scale, as the plug-in produced it, within the float range.
    for (int64_t i = 0; i < n; ++i)
    {
      // Interleaves the samples: the channels of frame i go in order, 4 bytes each.
      for (uint16_t c = 0; c < d.channels; ++c, p += 4)
      {
        const float f = toFloatSample(channels[c][start + i]);
        std::memcpy(p, &f, 4);
      }
    }
    errno = 0;
    if (std::fwrite(d.bytes.data(), 1, d.bytes.size(), d.file) != d.bytes.size())
      throw d.fail(systemReason());
  }
  d.frames += frames;
}

void AudioFileWriter::finish()
{
  Impl& d = *mImpl;
  if (!d.file)
    throw d.fail("the file is not open");
  // This fits 32 bits because write() refuses anything longer.
  const uint32_t dataBytes = static_cast<uint32_t>(d.frames * d.channels * 4);
  auto patch = [&](long at, uint32_t value) {
    if (std::fseek(d.file, at, SEEK_SET) != 0)
      throw d.fail(systemReason());
    d.put(le32Bytes(value));
  };
  // Offsets follow begin()'s layout: the RIFF size is at 4, fact's frame count at 46 (after 12 +
  // 26 + 8 bytes), and the data size at 54.
  patch(4, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
  patch(46, static_cast<uint32_t>(d.frames));
  patch(54, dataBytes);
  errno = 0;
  // A failure to close is reported, because buffered bytes may fail only here. Clearing file keeps
  // the destructor from closing it a second time.
  const bool closed = std::fclose(d.file) == 0;
  d.file = nullptr;
  if (!closed)
    throw d.fail(systemReason());
}

// Always empty, since every file is written as float.
std::vector<std::string> AudioFileWriter::notes() const { return {}; }

} // namespace vst3host
