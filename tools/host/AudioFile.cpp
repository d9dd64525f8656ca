#include "AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FloatSamples.h"
#include "HostError.h"

namespace vst3host
{
namespace
{
/** libsndfile's last error, as one line without its closing full stop; `otherwise` when it reports none (its
 *  text would read "No Error"). */
std::string libraryMessage(SNDFILE* file, const char* otherwise)
{
  if (sf_error(file) == SF_ERR_NO_ERROR)
    return otherwise;
  std::string message = sf_strerror(file);
  for (char& c : message)
  {
    if (c == '\n')
      c = ' ';
  }
  while (!message.empty() && (message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? otherwise : message;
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

bool isFloatFormat(int format)
{
  const int samples = format & SF_FORMAT_SUBMASK;
  return samples == SF_FORMAT_FLOAT || samples == SF_FORMAT_DOUBLE;
}

/** Bytes of one sample of a WAV file's sample type; 0 for a type whose frames are not of one size. */
int wavSampleBytes(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

/** The frames that a WAV file's data chunk declares, which libsndfile cuts to what the file holds; -1 when the
 *  file does not say. A writer that cannot go back to the header (one writing to a pipe) leaves a size near
 *  2^31 or 2^32 there, which declares no length. */
int64_t wavDeclaredFrames(const std::string& path, const SF_INFO& info)
{
  const int sampleBytes = wavSampleBytes(info.format);
  const int major = info.format & SF_FORMAT_TYPEMASK;
  if (sampleBytes == 0 || (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX))
    return -1;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return -1;
  auto le32 = [](const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); };
  int64_t frames = -1;
  unsigned char header[12];
  if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0)
  {
    for (unsigned char chunk[8]; std::fread(chunk, 1, 8, file) == 8;)
    {
      const uint32_t size = le32(chunk + 4);
      if (std::memcmp(chunk, "data", 4) == 0)
      {
        if (size < 0x7FFF0000u)
          frames = size / (static_cast<int64_t>(sampleBytes) * info.channels);
        break;
      }
      if (::fseeko(file, static_cast<off_t>(size) + (size & 1), SEEK_CUR) != 0)
        break;
    }
  }
  std::fclose(file);
  return frames;
}

std::string samplesText(int64_t count) { return std::to_string(count) + (count == 1 ? " sample" : " samples"); }

/** Interleaved frames to and from planar channels, a piece at a time. */
void deinterleave(const std::vector<double>& interleaved, int channels, sf_count_t frames, double* const* out)
{
  for (sf_count_t i = 0; i < frames; ++i)
  {
    for (int c = 0; c < channels; ++c)
      out[c][i] = interleaved[static_cast<size_t>(i * channels + c)];
  }
}
} // namespace

struct AudioFileReader::Impl
{
  std::string path;
  SNDFILE* file = nullptr;
  SF_INFO info = {};
  int64_t position = 0;
  int64_t declared = -1;
  std::vector<double> interleaved;

  Error fail(const std::string& reason) const { return Error("cannot read audio file '" + path + "': " + reason); }
};

AudioFileReader::AudioFileReader(const std::string& path) : mImpl(std::make_unique<Impl>())
{
  Impl& d = *mImpl;
  d.path = path;
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0)
    throw d.fail("no such file");
  if (S_ISDIR(st.st_mode))
    throw d.fail("is a directory");
  d.file = sf_open(path.c_str(), SFM_READ, &d.info);
  if (!d.file)
    throw d.fail(libraryMessage(nullptr, "the audio library cannot open it"));
  if (d.info.channels <= 0 || d.info.samplerate <= 0)
    throw d.fail("no audio in it");
  // What the file says it holds: an Ogg stream cut off before its end does not say.
  d.declared = std::max<int64_t>(d.info.frames == SF_COUNT_MAX ? -1 : d.info.frames, wavDeclaredFrames(path, d.info));
}

AudioFileReader::~AudioFileReader()
{
  if (mImpl->file)
    sf_close(mImpl->file);
}

double AudioFileReader::sampleRate() const { return mImpl->info.samplerate; }
int AudioFileReader::channelCount() const { return mImpl->info.channels; }
int64_t AudioFileReader::frames() const { return std::max<sf_count_t>(mImpl->info.frames, 0); }

int64_t AudioFileReader::read(double* const* channels, int64_t frames)
{
  Impl& d = *mImpl;
  d.interleaved.resize(static_cast<size_t>(frames * d.info.channels));
  const sf_count_t got = sf_readf_double(d.file, d.interleaved.data(), frames);
  if (const int error = sf_error(d.file); error != SF_ERR_NO_ERROR)
    throw d.fail(sf_error_number(error));
  if (got <= 0)
  {
    // A decoder that meets damaged data may end there without an error: the rest of the signal would be lost
    // without a word.
    if (d.position < d.declared)
      throw d.fail("the file ends after " + std::to_string(d.position) + " of the " + std::to_string(d.declared) +
                   " frames it declares");
    return 0;
  }
  deinterleave(d.interleaved, d.info.channels, got, channels);
  d.position += got;
  return got;
}

struct AudioFileWriter::Impl
{
  std::string path;
  std::string name;
  SNDFILE* file = nullptr;
  int channels = 0;
  bool floatSamples = true;
  int64_t clipped = 0;
  int64_t notNumbers = 0;
  std::vector<double> interleaved;

  Error fail(const std::string& reason) const { return Error("cannot write audio file '" + name + "': " + reason); }

  /** A float file keeps what goes beyond full scale, as the plug-in produced it, within the float range; an
   *  integer file ends at full scale and cannot hold NaN. */
  double sample(double x)
  {
    if (floatSamples)
      return withinFloatRange(x);
    if (std::isnan(x))
    {
      ++notNumbers;
      return 0.0;
    }
    if (x > 1.0 || x < -1.0)
    {
      ++clipped;
      return x > 1.0 ? 1.0 : -1.0;
    }
    return x;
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
    sf_close(mImpl->file);
}

void AudioFileWriter::begin(int channels, double sampleRate)
{
  Impl& d = *mImpl;
  SF_INFO info = {};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = channels;
  info.format = formatFor(d.name);
  d.file = sf_open(d.path.c_str(), SFM_WRITE, &info);
  if (!d.file)
    throw d.fail(libraryMessage(nullptr, "the audio library cannot create it"));
  d.channels = channels;
  d.floatSamples = isFloatFormat(info.format);
  // Full scale itself (1.0) is one step beyond the largest integer sample: the library clips it.
  sf_command(d.file, SFC_SET_CLIPPING, nullptr, d.floatSamples ? SF_FALSE : SF_TRUE);
}

void AudioFileWriter::write(const double* const* channels, int64_t frames)
{
  Impl& d = *mImpl;
  if (!d.file)
    throw d.fail("the file is not open");
  constexpr int64_t kPiece = 8192;
  d.interleaved.resize(static_cast<size_t>(std::min(frames, kPiece) * d.channels));
  for (int64_t start = 0; start < frames; start += kPiece)
  {
    const int64_t n = std::min(kPiece, frames - start);
    for (int64_t i = 0; i < n; ++i)
    {
      for (int c = 0; c < d.channels; ++c)
        d.interleaved[static_cast<size_t>(i * d.channels + c)] = d.sample(channels[c][start + i]);
    }
    if (sf_writef_double(d.file, d.interleaved.data(), n) != n)
      throw d.fail(libraryMessage(d.file, "the encoder did not take the samples"));
  }
}

void AudioFileWriter::finish()
{
  Impl& d = *mImpl;
  if (!d.file)
    throw d.fail("the file is not open");
  const int closed = sf_close(d.file);
  d.file = nullptr;
  if (closed != 0)
    throw d.fail(sf_error_number(closed));
}

std::vector<std::string> AudioFileWriter::notes() const
{
  const Impl& d = *mImpl;
  std::vector<std::string> notes;
  if (d.clipped > 0)
    notes.push_back(samplesText(d.clipped) + " beyond full scale " + (d.clipped == 1 ? "was" : "were") +
                    " clipped in '" + d.name + "'");
  if (d.notNumbers > 0)
    notes.push_back(samplesText(d.notNumbers) + " that " + (d.notNumbers == 1 ? "was" : "were") +
                    " not a number became silence in '" + d.name + "'");
  return notes;
}

} // namespace vst3host
