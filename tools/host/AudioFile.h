#pragma once

#include <string>

#include "Render.h"

namespace vst3host
{
/** Reads any file libsndfile reads. Throws Error for a missing or unreadable file. */
AudioBuffer readAudioFile(const std::string& path);
/** Writes 32-bit float samples (24-bit for FLAC) in the format the extension names (.wav, .aif/.aiff, .flac,
 *  .caf; anything else is WAV). Throws Error when the file cannot be written. */
void writeAudioFile(const std::string& path, const AudioBuffer& audio);

} // namespace vst3host
