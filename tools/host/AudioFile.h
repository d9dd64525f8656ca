#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render.h"

namespace vst3host
{
/** An audio file read in pieces: any file libsndfile reads (WAV only in the Windows build). */
class AudioFileReader final : public AudioSource
{
public:
  /** Opens the file and reads its header. Throws Error "cannot read audio file '<path>': <reason>", as read()
   *  does, also when the file ends before the frames it declares. */
  explicit AudioFileReader(const std::string& path);
  ~AudioFileReader() override;

  double sampleRate() const override;
  int channelCount() const override;
  int64_t frames() const override;
  int64_t read(double* const* channels, int64_t frames) override;

  struct Impl;

private:
  std::unique_ptr<Impl> mImpl;
};

/** An audio file written in pieces as 32-bit float samples (24-bit for FLAC), in the format that `formatName`'s
 *  extension names (.wav, .aif/.aiff, .flac, .caf; anything else is WAV; WAV only in the Windows build). A float
 *  file keeps samples beyond full scale, a finite one beyond the float range as the largest float of its sign; an
 *  integer file clips them at full scale and writes NaN as silence. */
class AudioFileWriter final : public AudioSink
{
public:
  /** Writes to `path`; messages name `formatName`, the file the user asked for. */
  AudioFileWriter(std::string path, std::string formatName);
  ~AudioFileWriter() override;

  /** Opens the file. Throws Error "cannot write audio file '<name>': <reason>", as write() and finish() do. */
  void begin(int channels, double sampleRate) override;
  void write(const double* const* channels, int64_t frames) override;
  /** Completes and closes the file; until then it is not whole. */
  void finish();
  /** What the file could not hold as written, one line each ("12 samples beyond full scale were clipped in
   *  'o.flac'"); none for a float file. */
  std::vector<std::string> notes() const;

  struct Impl;

private:
  std::unique_ptr<Impl> mImpl;
};

/** The whole of an audio file in memory. Throws Error for a missing or unreadable file. */
AudioBuffer readAudioFile(const std::string& path);
/** Writes `audio` to `path` through AudioFileWriter. Throws Error when the file cannot be written. */
void writeAudioFile(const std::string& path, const AudioBuffer& audio);

} // namespace vst3host
