// libFuzzer target: arbitrary bytes as saved states (straight into Tarvelo::UnserializeState and through a host
// stream into setState) and as a host's calls: parameter changes with any ID, offset and value, process calls of
// any size and precision with samples of any finite magnitude, activation and arrangement changes. Afterwards
// every parameter must lie in its range; finite input must give finite output.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "HostObjects.h"
#include "Tarvelo.h"


namespace
{
using namespace Steinberg;
namespace vst = Steinberg::Vst;
using vst3host::MemoryStream;
using vst3host::ParameterChanges;

constexpr int kMaxBlock = 1024;
constexpr int kMaxCommands = 48;
constexpr int kMaxFrames = 16384; // per input, to keep every run short

class Input
{
public:
  Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool empty() const { return mPos >= mSize; }
  uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
  template <typename T>
  T value()
  {
    T v{};
    uint8_t raw[sizeof(T)] = {};
    for (uint8_t& b : raw)
      b = byte();
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
  std::vector<uint8_t> bytes(size_t n)
  {
    n = std::min(n, mSize - std::min(mPos, mSize));
    std::vector<uint8_t> out(mData + mPos, mData + mPos + n);
    mPos += n;
    return out;
  }

private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

/** Streams as hosts have them: well-behaved, failing every read, or claiming more than they delivered. */
class HostileStream : public MemoryStream
{
public:
  HostileStream(std::vector<uint8_t> bytes, int kind)
  : MemoryStream(std::move(bytes), kind & 1 ? AtEnd::ReportsSuccess : AtEnd::ReportsFailure)
  , mKind(kind)
  {
  }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const tresult result = MemoryStream::read(buffer, numBytes, numBytesRead);
    if (mKind == 2)
      return kResultFalse;
    if (mKind == 3 && numBytesRead)
      *numBytesRead = numBytes * 3 + 1;
    if (mKind == 4 && numBytesRead)
      *numBytesRead = -7;
    return result;
  }

private:
  int mKind;
};

vst::ParamID paramId(uint8_t b)
{
  if (b < 200)
    return b % 31;
  switch (b % 6)
  {
    case 0: return 65536;
    case 1: return 31;
    case 2: return 65535;
    case 3: return 0xFFFFFFFFu;
    case 4: return 0x80000000u;
    default: return 65537;
  }
}

double paramValue(Input& in)
{
  const uint8_t kind = in.byte();
  if (kind < 128)
    return kind / 127.0;
  return in.value<double>(); // anything: NaN, infinities, far outside 0 to 1
}

void loadState(vst::IComponent* component, std::vector<uint8_t> bytes, int kind)
{
  auto* stream = new HostileStream(std::move(bytes), kind);
  component->setState(stream);
  stream->release();
}

void check(bool ok, const char* what, int index, double value)
{
  if (!ok)
  {
    std::fprintf(stderr, "%s: parameter %d holds %g\n", what, index, value);
    std::abort();
  }
}

void checkParameters(Tarvelo& plug, vst::IEditController* controller)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const iplug::IParam* p = plug.GetParam(i);
    const double v = p->Value();
    check(v >= p->GetMin() && v <= p->GetMax(), "out of range", i, v);
    if (p->GetStepped())
      check(v == std::round(v), "switch not whole", i, v);
    const double n = controller->getParamNormalized(static_cast<vst::ParamID>(i));
    check(n >= 0.0 && n <= 1.0, "normalised value out of range", i, n);
  }
  const double bypass = controller->getParamNormalized(65536);
  check(bypass >= 0.0 && bypass <= 1.0, "host bypass out of range", 65536, bypass);
}

struct Buffers
{
  float f[6][kMaxBlock];
  double d[6][kMaxBlock];
  float* f32[6];
  double* f64[6];
  Buffers()
  {
    for (int c = 0; c < 6; ++c)
    {
      f32[c] = f[c];
      f64[c] = d[c];
    }
  }
};

Buffers gBuffers;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Input in(data, size);
  const uint8_t mode = in.byte();

  Tarvelo* plug = MakePlug(iplug::InstanceInfo{});
  auto* component = static_cast<vst::IComponent*>(plug);
  auto* processor = static_cast<vst::IAudioProcessor*>(plug);
  auto* controller = static_cast<vst::IEditController*>(plug);
  const char* hostNames[] = {"tarvelo-fuzz", "WaveLab 12", "WaveLab Elements 12", ""};
  auto* host = new vst3host::HostApplication(hostNames[(mode >> 4) & 3], (mode & 0x40) != 0);
  component->initialize(host);

  // The state: the input's bytes as they are, or a real state with some of its bytes replaced.
  const size_t stateLength = in.byte() * 2u;
  std::vector<uint8_t> state = in.bytes(stateLength);
  if (mode & 1)
  {
    auto* saved = new MemoryStream;
    component->getState(saved);
    std::vector<uint8_t> real = saved->bytes();
    saved->release();
    for (size_t i = 0; i + 1 < state.size(); i += 2)
      real[state[i] % real.size()] = state[i + 1];
    state = real;
  }
  if (mode & 2)
  {
    iplug::IByteChunk chunk;
    if (!state.empty())
      chunk.PutBytes(state.data(), static_cast<int>(state.size()));
    const int startPos = (mode & 0x80) ? static_cast<int>(in.byte() % 16) : 0;
    plug->UnserializeState(chunk, startPos);
  }
  loadState(component, state, in.byte() % 5);
  checkParameters(*plug, controller);

  static const double kRates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000, 384000};
  vst::ProcessSetup setup = {vst::kRealtime, (mode & 4) ? vst::kSample32 : vst::kSample64,
                             1 + in.byte() * 4 % kMaxBlock, kRates[in.byte() % std::size(kRates)]};
  processor->setupProcessing(setup);
  component->setActive(true);
  processor->setProcessing(true);

  auto* changes = new ParameterChanges(40, 16);
  uint32_t noise = in.byte() * 2654435761u + 1u;
  int frames = 0;
  int cleanFrames = 0; // processed frames since the last non-finite input sample
  for (int command = 0; command < kMaxCommands && !in.empty() && frames < kMaxFrames; ++command)
  {
    const uint8_t op = in.byte();
    switch (op % 10)
    {
      case 0:
      case 1:
      case 2:
      case 3:
      {
        changes->clear();
        for (int k = in.byte() % 6; k > 0; --k)
        {
          const vst::ParamID id = paramId(in.byte());
          const int32 offset = in.value<int16_t>();
          changes->add(id, offset, paramValue(in));
        }
        // Mostly within the set-up block size; sometimes zero, more, or with buffers missing.
        const uint8_t shape = in.byte();
        int32 n = shape < 240 ? 1 + (in.value<uint16_t>() % setup.maxSamplesPerBlock) : (shape % 3 == 0 ? 0 : setup.maxSamplesPerBlock + shape);
        n = std::min(n, kMaxBlock);
        const bool use32 = (op & 0x10) ? setup.symbolicSampleSize == vst::kSample64 : setup.symbolicSampleSize == vst::kSample32;
        // Sometimes any magnitude from 1e-10 to 1e308: up to and far beyond the single-precision range (where a
        // 32-bit buffer holds an infinity instead).
        const double scale = (op & 0x08) ? std::pow(10.0, in.byte() * (318.0 / 255.0) - 10.0) : (op & 0x20 ? 4.0 : 0.9);
        bool finiteInput = true;
        for (int c = 0; c < 4; ++c)
        {
          for (int i = 0; i < n; ++i)
          {
            noise = noise * 1664525u + 1013904223u;
            const double x = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * scale;
            gBuffers.d[c][i] = x;
            // A conversion out of the range is undefined behaviour; an infinity is what a host would hold.
            constexpr float kInf = std::numeric_limits<float>::infinity();
            gBuffers.f[c][i] = std::fabs(x) <= std::numeric_limits<float>::max() ? static_cast<float>(x)
                                                                                 : (x > 0.0 ? kInf : -kInf);
            finiteInput = finiteInput && std::isfinite(use32 ? gBuffers.f[c][i] : x);
          }
        }
        for (int c = 4; c < 6; ++c)
        {
          std::fill(gBuffers.d[c], gBuffers.d[c] + n, 0.0);
          std::fill(gBuffers.f[c], gBuffers.f[c] + n, 0.0f);
        }
        vst::AudioBusBuffers ins[2] = {};
        vst::AudioBusBuffers outs[1] = {};
        const int32 channels[3] = {1 + (op >> 6 & 1), 1 + (op >> 7 & 1), 2};
        for (int b = 0; b < 2; ++b)
        {
          ins[b].numChannels = channels[b];
          if (use32)
            ins[b].channelBuffers32 = gBuffers.f32 + 2 * b;
          else
            ins[b].channelBuffers64 = gBuffers.f64 + 2 * b;
        }
        outs[0].numChannels = channels[2];
        if (use32)
          outs[0].channelBuffers32 = gBuffers.f32 + 4;
        else
          outs[0].channelBuffers64 = gBuffers.f64 + 4;
        vst::ProcessData pd = {};
        pd.processMode = vst::kRealtime;
        pd.symbolicSampleSize = use32 ? vst::kSample32 : vst::kSample64;
        pd.numSamples = n;
        pd.numInputs = shape == 250 ? 0 : 2;
        pd.numOutputs = shape == 251 ? 0 : 1;
        pd.inputs = shape == 252 ? nullptr : ins;
        pd.outputs = shape == 253 ? nullptr : outs;
        pd.inputParameterChanges = changes;
        const tresult processed = processor->process(pd);
        frames += n;
        if (processed == kResultOk && n > 0)
        {
          // A host's own bypass passes the input on, delayed by at most the latency: the output may carry an
          // infinity of a 32-bit input for that long. After that, whatever came before, finite input gives
          // finite output.
          if (finiteInput && cleanFrames >= 64)
          {
            for (int c = 4; c < 6; ++c)
            {
              for (int i = 0; i < n; ++i)
              {
                const double y = use32 ? gBuffers.f[c][i] : gBuffers.d[c][i];
                if (!std::isfinite(y))
                {
                  std::fprintf(stderr, "output %d, frame %d: %g after finite input\n", c - 4, i, y);
                  std::abort();
                }
              }
            }
          }
          cleanFrames = finiteInput ? cleanFrames + n : 0;
        }
        break;
      }
      case 4: loadState(component, in.bytes(in.byte()), in.byte() % 5); break;
      case 5:
      {
        auto* saved = new MemoryStream;
        component->getState(saved);
        if (saved->bytes().size() != 264)
          std::abort();
        saved->release();
        break;
      }
      case 6:
        component->setActive(false);
        component->setActive(true);
        break;
      case 7: processor->setProcessing(op & 0x10 ? 1 : 0); break;
      case 8: controller->setParamNormalized(paramId(in.byte()), paramValue(in)); break;
      case 9:
      {
        static const vst::SpeakerArrangement kArrangements[] = {
          vst::SpeakerArr::kEmpty, vst::SpeakerArr::kMono, vst::SpeakerArr::kStereo,
          vst::SpeakerArr::kStereo | vst::kSpeakerC, ~vst::SpeakerArrangement{0}};
        vst::SpeakerArrangement arr[3];
        for (auto& a : arr)
          a = kArrangements[in.byte() % std::size(kArrangements)];
        component->setActive(false);
        processor->setBusArrangements(arr, 1 + (op >> 4) % 2, arr + 2, 1);
        component->activateBus(vst::kAudio, vst::kInput, 1, (op >> 5) & 1);
        component->setActive(true);
        break;
      }
    }
    if (host->runLoop())
      host->runLoop()->pump();
  }
  checkParameters(*plug, controller);

  processor->setProcessing(false);
  component->setActive(false);
  component->terminate();
  changes->release();
  component->release();
  host->release();
  return 0;
}
