/*
 * Declares the audio-processing side of the binary interface: speaker bits, the setup and
 * per-block records, the parameter-change queues, and the IAudioProcessor and
 * IProcessContextRequirements vtables. A host hands ProcessSetup to setupProcessing, then for each
 * block fills one ProcessData whose buses, parameter changes and transport context process reads.
 * symbolicSampleSize decides which member of each bus's pointer union is valid. Static_asserts pin
 * the records to the layout hosts expect, and the pointer-bearing records are checked only on
 * 64-bit builds.
 */
#pragma once

#include <bit>
#include <cstddef>

#include "VST3Base.h"

namespace Steinberg
{
namespace Vst
{
/** Speaker positions: one bit each in a SpeakerArrangement. */
constexpr Speaker kSpeakerL = 1 << 0;
constexpr Speaker kSpeakerR = 1 << 1;
constexpr Speaker kSpeakerC = 1 << 2;
constexpr Speaker kSpeakerLfe = 1 << 3;
constexpr Speaker kSpeakerLs = 1 << 4;
constexpr Speaker kSpeakerRs = 1 << 5;
// Mono has its own bit, 19, rather than reusing kSpeakerL or kSpeakerC.
constexpr Speaker kSpeakerM = 1 << 19;

namespace SpeakerArr
{
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = kSpeakerM;
// Two bits, so getChannelCount returns 2; kMono gives 1 and kEmpty gives 0.
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

/** A bus has one channel per speaker bit. */
constexpr int32 getChannelCount(SpeakerArrangement arr) { return static_cast<int32>(std::popcount(arr)); }
} // namespace SpeakerArr

enum ProcessModes
{
  kRealtime = 0,
  kPrefetch,
  kOffline
};

// Values of symbolicSampleSize: kSample32 selects channelBuffers32, and kSample64 selects
// channelBuffers64.
enum SymbolicSampleSizes
{
  kSample32 = 0,
  kSample64
};

constexpr uint32 kNoTail = 0;

struct ProcessSetup
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers
{
  int32 numChannels;
  // One bit per channel, bit 0 for channel 0, set when that channel is silent.
  uint64 silenceFlags;
  // Both members alias the same pointer, and only the one matching the block's symbolicSampleSize
  // may be read.
  union
  {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord
{
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate
{
  enum FrameRateFlags
  {
    kPullDownRate = 1 << 0,
    kDropRate = 1 << 1
  };

  uint32 framesPerSecond;
  uint32 flags;
};

/** Transport and timing of one block. */
struct ProcessContext
{
  enum StatesAndFlags
  {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18
  };

  // Bits from StatesAndFlags. A field guarded by a *Valid bit is meaningful only when that bit is
  // set.
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

/** The changes of one parameter within one block, in sample order. */
class IParamValueQueue : public FUnknown
{
public:
  virtual ParamID PLUGIN_API getParameterId() = 0;
  virtual int32 PLUGIN_API getPointCount() = 0;
  // sampleOffset counts from the start of the block.
  virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

  static constexpr FUID iid{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};
};

/** The parameter changes of one block: one queue per changed parameter. */
class IParameterChanges : public FUnknown
{
public:
  virtual int32 PLUGIN_API getParameterCount() = 0;
  virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
  virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) = 0;

  static constexpr FUID iid{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};
};

// ProcessData only points to it, so a forward declaration is enough.
class IEventList;

struct ProcessData
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // Transport state for the block; the host may pass null.
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown
{
public:
  virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 PLUGIN_API getLatencySamples() = 0;
  virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
  virtual tresult PLUGIN_API process(ProcessData& data) = 0;
  virtual uint32 PLUGIN_API getTailSamples() = 0;

  static constexpr FUID iid{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};
};

/** Which parts of the ProcessContext the processor needs. */
class IProcessContextRequirements : public FUnknown
{
public:
  enum Flags
  {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10
  };

  // The Flags bits the host should fill in ProcessContext; SingleComponentEffect returns 0.
  virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

  static constexpr FUID iid{0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0};
};

// The three int32 fields fill 12 bytes, and the double is aligned to 16, so the record is 24
// bytes.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
              offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(Chord) == 4 && sizeof(FrameRate) == 8);
// state takes 4 bytes plus 4 of padding, putting sampleRate at 8. Nine 8-byte fields from there
// put tempo at 72 and end at 80. The two int32 fields, the 4-byte Chord and smpteOffsetSubframes
// run to 96, FrameRate runs to 104, and samplesToNextClock ends at 108, rounded up to 112 for
// 8-byte alignment.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
              offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);
#if INTPTR_MAX == INT64_MAX
// On 64-bit, numChannels plus 4 bytes of padding puts silenceFlags at 8 and the pointer union at
// 16, 24 bytes in all.
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// The five int32 fields take 20 bytes, padded to 24, and the seven 8-byte pointers that follow end
// at 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, numOutputs) == 16 &&
              offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, processContext) == 72);
#endif

} // namespace Vst
} // namespace Steinberg
