// Replays engine cases (parameters, blocks, events and the expected outputs, meters, latency and gain
// reductions) against the engine and compares every value bit for bit.
//
//   tarvelo-conformance [--tolerance] [--isa sse2|avx2|avx512] <case directory> [case name ...]
//
// The directory holds index.json (or, without it, every *.json case), the cases' .f64 files and optionally
// units.json. One line per case; the exit status is 0 only when every case matched.
//
// --tolerance accepts the differences of another libm than glibc's scalar one, with which the cases are made
// (another platform's, or a vector library): outputs within 1e-6, gain reductions within 1e-9 dB, meter values
// within 5e-5, filter coefficients, settings and follower states within 1e-12 of their size. Latency, NaN (a
// channel left untouched) and integers stay exact.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tarvelo.h"
#include "isa.h"
#include "meterBallistics.h"
#include "saturate.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
// Thrown for anything that makes a case unusable, such as a missing file, bad JSON or an index out
// of range. main catches it for each case and prints it as that case's FAIL line, so one broken
// case does not stop the others.
struct CaseError : std::runtime_error
{
  using std::runtime_error::runtime_error;
};

/** What a compared value is: under --tolerance each kind has its own allowance. */
enum class Kind
{
  // The default kind for Mismatches::check: output samples, including the unit outputs of the
  // biquad, halfband and saturator sections.
  Output,
  ReductionDb,
  Meter,
  Unit
};

// Set by --tolerance in main before any case runs. While it is false, withinTolerance rejects
// every difference, so only identical bits or two NaNs pass.
bool gTolerant = false;

// Called only after the bit comparison has failed. NaN on either side never passes: a channel
// expected to be untouched (NaN) must stay NaN, and a produced NaN fails against any number.
bool withinTolerance(Kind kind, double expected, double actual)
{
  if (!gTolerant || std::isnan(expected) || std::isnan(actual))
    return false;
  const double diff = std::fabs(expected - actual);
  switch (kind)
  {
  case Kind::Output: return diff <= 1e-6;
  case Kind::ReductionDb: return diff <= 1e-9;
  case Kind::Meter: return diff <= 5e-5;
  // Relative above magnitude 1 and absolute below it: an expected 1000 allows a difference of
  // 1e-9, and an expected 0.001 allows 1e-12.
  case Kind::Unit: return diff <= 1e-12 * std::max(1.0, std::fabs(expected));
  }
  return false;
}

/** Collects mismatches; keeps the first few for the report. */
class Mismatches
{
public:
  // Every call counts toward compared(). An exact bit match returns first, then an allowed
  // difference counts as tolerated, and anything else is a mismatch.
  void check(const std::string& what, double expected, double actual, Kind kind = Kind::Output)
  {
    ++mCompared;
    if (sameBits(expected, actual))
      return;
    if (withinTolerance(kind, expected, actual))
    {
      ++mTolerated;
      return;
    }
    // Every mismatch is counted, but only the first kKept get a text line, so a block of bad
    // samples reports its total without flooding the output.
    if (mCount++ < kKept)
    {
      std::ostringstream line;
      // 17 significant digits are enough to tell apart any two distinct doubles, so even a one-ulp
      // difference shows in the report.
      line.precision(17);
      line << what << ": expected " << expected << ", got " << actual;
      mFirst.push_back(line.str());
    }
  }

  // Integers get no allowance, even under --tolerance, and never add to tolerated().
  void checkInt(const std::string& what, long long expected, long long actual)
  {
    ++mCompared;
    if (expected == actual)
      return;
    if (mCount++ < kKept)
      mFirst.push_back(what + ": expected " + std::to_string(expected) + ", got " + std::to_string(actual));
  }

  bool ok() const { return mCount == 0; }
  long long count() const { return mCount; }
  long long compared() const { return mCompared; }
  long long tolerated() const { return mTolerated; }
  const std::vector<std::string>& first() const { return mFirst; }

private:
  static constexpr int kKept = 5;

  // Compares representations, so +0.0 and -0.0 differ and a one-ulp change fails. Any two NaNs
  // count as equal, whatever their sign or payload.
  static bool sameBits(double a, double b)
  {
    if (std::isnan(a) && std::isnan(b))
      return true;
    uint64_t ua;
    uint64_t ub;
    std::memcpy(&ua, &a, sizeof a);
    std::memcpy(&ub, &b, sizeof b);
    return ua == ub;
  }

  long long mCount = 0;
  long long mCompared = 0;
  long long mTolerated = 0;
  std::vector<std::string> mFirst;
};

// Turns both an unopenable file and a parse error into a CaseError that names the path. Callers
// then read the document with at(), whose missing keys throw json exceptions, which main also
// catches per case.
json readJson(const fs::path& path)
{
  std::ifstream in(path);
  if (!in)
    throw CaseError("cannot open " + path.string());
  try
  {
    return json::parse(in);
  }
  catch (const json::exception& e)
  {
    throw CaseError("malformed JSON in " + path.string() + ": " + e.what());
  }
}

/** Planar float64 channels: channel c holds values c*frames .. c*frames+frames-1. */
std::vector<double> readPlanar(const fs::path& path, int channels, int frames)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw CaseError("cannot open " + path.string());
  // Computed in size_t so that channels times frames cannot overflow int. For 4 channels of 1000
  // frames this asks for 4000 doubles, or 32000 bytes.
  const auto wanted = static_cast<size_t>(channels) * static_cast<size_t>(frames);
  std::vector<double> data(wanted);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(wanted * sizeof(double)));
  // A shorter file is an error. Bytes beyond channels x frames are never read, so extra data is
  // ignored.
  if (static_cast<size_t>(in.gcount()) != wanted * sizeof(double))
    throw CaseError(path.string() + " holds fewer than " + std::to_string(channels) + " x " + std::to_string(frames) +
                    " values");
  return data;
}

// Converts a JSON array element by element; a non-number element throws from get<double>, and an
// empty array gives an empty vector.
std::vector<double> doubles(const json& value)
{
  std::vector<double> out;
  for (const auto& v : value)
    out.push_back(v.get<double>());
  return out;
}

/** A units section is either one case or a list of cases. */
template <typename F>
void forEachCase(const json& section, F&& fn)
{
  // Each element of an array gets its own index in the report; a single object is reported as
  // index 0.
  if (section.is_array())
  {
    for (size_t i = 0; i < section.size(); ++i)
      fn(section[i], i);
  }
  else
  {
    fn(section, size_t{0});
  }
}

// Applies one value the way a host would: the value is stored, then OnParamChange lets the plug-in
// react to that one index. A bad index throws instead of dereferencing null.
void setParam(Tarvelo& plug, int index, double value)
{
  iplug::IParam* param = plug.GetParam(index);
  if (!param)
    throw CaseError("parameter index " + std::to_string(index) + " out of range");
  param->Set(value);
  plug.OnParamChange(index);
}

// Every plug starts with all of its process inputs and outputs connected; replayCase narrows the
// outputs for each block.
std::unique_ptr<Tarvelo> newPlug()
{
  auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
  plug->SetChannelConnections(iplug::kInput, 0, iplug::kNumProcessInputs, true);
  plug->SetChannelConnections(iplug::kOutput, 0, iplug::kNumProcessOutputs, true);
  return plug;
}

// One processing call of a case: the frames to run, the sample rate set before the call, how many
// outputs are connected (0 to 2), and where the block starts in the case's planar files.
struct Block
{
  int frames;
  double sampleRate;
  int nOut;
  int offset;
};

/** Replays one case. With `frameByFrame`, processed blocks run as one-frame calls and the gain reductions are
 *  compared after every frame (the same computation as the whole block). */
void replayCase(const fs::path& dir, const json& c, bool frameByFrame, Mismatches& mm)
{
  // total_frames is the channel length in every .f64 file, which is why channel c starts at
  // c*total.
  const int total = c.at("total_frames").get<int>();
  const auto params = doubles(c.at("params"));
  // Every parameter must be given, because the plug-in is set up from this full list before the
  // first block.
  if (params.size() != static_cast<size_t>(kNumParams))
    throw CaseError("params must hold " + std::to_string(kNumParams) + " values");

  std::vector<Block> blocks;
  const auto& offsets = c.at("block_offsets");
  // block_offsets needs an entry for each block; a shorter list throws from at().
  for (size_t b = 0; b < c.at("blocks").size(); ++b)
  {
    const auto& jb = c["blocks"][b];
    blocks.push_back({jb.at("frames").get<int>(), jb.at("sample_rate").get<double>(), jb.at("n_out").get<int>(),
                      offsets.at(b).get<int>()});
    const Block& blk = blocks.back();
    // Checked before any buffer is read, so the copy loops below stay inside the planar arrays.
    // Only the bounds are checked: blocks may overlap or leave gaps.
    if (blk.frames < 0 || blk.offset < 0 || blk.offset + blk.frames > total || blk.nOut < 0 || blk.nOut > 2)
      throw CaseError("block " + std::to_string(b) + " lies outside the case");
  }

  // Four input channels, two output channels and three reduction tracks, each total frames long.
  const auto in = readPlanar(dir / c.at("inputs_file").get<std::string>(), 4, total);
  const auto out = readPlanar(dir / c.at("outputs_file").get<std::string>(), 2, total);
  const auto rdb = readPlanar(dir / c.at("reduction_db_file").get<std::string>(), 3, total);
  const auto& expected = c.at("expected");

  auto plug = newPlug();
  // All values are stored before any OnParamChange, so each change handler sees every other
  // parameter at its case value rather than at its default.
  for (int i = 0; i < kNumParams; ++i)
    plug->GetParam(i)->Set(params[static_cast<size_t>(i)]);
  for (int i = 0; i < kNumParams; ++i)
    plug->OnParamChange(i);

  // Reused across blocks; assign() below resizes and refills them for each block.
  std::vector<double> inBuf[4];
  std::vector<double> outBuf[2];

  for (size_t b = 0; b < blocks.size(); ++b)
  {
    const Block& blk = blocks[b];
    // The whole event list is scanned for each block, and the events marked for block b are
    // applied in file order. An event whose before_block matches no block never runs.
    for (const auto& ev : c.at("events"))
    {
      if (ev.at("before_block").get<size_t>() != b)
        continue;
      const std::string kind = ev.at("kind").get<std::string>();
      if (kind == "param")
        setParam(*plug, ev.at("index").get<int>(), ev.at("value").get<double>());
      else if (kind == "reset")
        plug->OnReset();
      else
        throw CaseError("unknown event kind \"" + kind + "\"");
    }

    // Set before every block, even when the rate is unchanged, so a case can change the rate
    // between blocks.
    plug->SetSampleRate(blk.sampleRate);
    // Both outputs are disconnected first, then only the first nOut are reconnected, so a block
    // with fewer outputs does not keep the previous block's connections.
    plug->SetChannelConnections(iplug::kOutput, 0, 2, false);
    plug->SetChannelConnections(iplug::kOutput, 0, blk.nOut, true);

    // At least one frame, so data() points at real storage even for a zero-frame block.
    const auto n = static_cast<size_t>(std::max(blk.frames, 1));
    for (int ch = 0; ch < 4; ++ch)
    {
      inBuf[ch].assign(n, 0.0);
      // Frame i of channel ch lies at ch*total + offset + i. For example, with total 1000, channel
      // 2 of a block at offset 256 starts at index 2256.
      for (int i = 0; i < blk.frames; ++i)
        inBuf[ch][static_cast<size_t>(i)] = in[static_cast<size_t>(ch * total + blk.offset + i)];
    }
    // Outputs start as NaN: a channel the plug-in does not write stays NaN and is compared with
    // the NaN the case expects there.
    for (auto& o : outBuf)
      o.assign(n, std::nan(""));

    const std::string where = "block " + std::to_string(b);
    // Read after this block's events, so an event that turns processing on or off decides how this
    // block is run.
    const bool processed = plug->engine.active.load() != 0;
    if (frameByFrame && processed)
    {
      for (int i = 0; i < blk.frames; ++i)
      {
        // One-frame views into the block buffers: each call reads and writes frame i in place, so
        // the outputs land where the whole-block pass puts them.
        double* ins[4] = {&inBuf[0][static_cast<size_t>(i)], &inBuf[1][static_cast<size_t>(i)],
                          &inBuf[2][static_cast<size_t>(i)], &inBuf[3][static_cast<size_t>(i)]};
        double* outs[2] = {&outBuf[0][static_cast<size_t>(i)], &outBuf[1][static_cast<size_t>(i)]};
        plug->ProcessBlock(ins, outs, 1);
        for (int k = 0; k < 3; ++k)
        {
          const double e = rdb[static_cast<size_t>(k * total + blk.offset + i)];
          // NaN in the reduction file marks a frame with no expected value; such frames are
          // skipped rather than compared.
          if (!std::isnan(e))
            mm.check(where + " frame " + std::to_string(i) + " reductionDb[" + std::to_string(k) + "]", e,
                     plug->engine.reductionDb[k], Kind::ReductionDb);
        }
      }
    }
    else if (!frameByFrame)
    {
      double* ins[4] = {inBuf[0].data(), inBuf[1].data(), inBuf[2].data(), inBuf[3].data()};
      double* outs[2] = {outBuf[0].data(), outBuf[1].data()};
      // Meters, latency and reductions are read once after the call and compared with the values
      // the case records for block b. The frame-by-frame pass does not check meters or latency.
      plug->ProcessBlock(ins, outs, blk.frames);
      for (int k = 0; k < 3; ++k)
        mm.check(where + " meterValues[" + std::to_string(k) + "]",
                 expected.at("meter_values").at(b).at(static_cast<size_t>(k)).get<double>(),
                 plug->engine.meterValues[k].load(), Kind::Meter);
      mm.checkInt(where + " latency", expected.at("latency").at(b).get<long long>(), plug->GetLatency());
      for (int k = 0; k < 3; ++k)
        mm.check(where + " reductionDb[" + std::to_string(k) + "]",
                 expected.at("reduction_db").at(b).at(static_cast<size_t>(k)).get<double>(), plug->engine.reductionDb[k],
                 Kind::ReductionDb);
    }
    else
    {
      // Bypassed blocks run whole in the frame-by-frame pass too: the copy has no per-frame state.
      double* ins[4] = {inBuf[0].data(), inBuf[1].data(), inBuf[2].data(), inBuf[3].data()};
      double* outs[2] = {outBuf[0].data(), outBuf[1].data()};
      plug->ProcessBlock(ins, outs, blk.frames);
    }

    // Both passes compare every output sample of every block, processed or bypassed, against the
    // same expected file.
    for (int ch = 0; ch < 2; ++ch)
    {
      for (int i = 0; i < blk.frames; ++i)
        mm.check(where + " output " + std::to_string(ch) + " frame " + std::to_string(i),
                 out[static_cast<size_t>(ch * total + blk.offset + i)], outBuf[ch][static_cast<size_t>(i)]);
    }
  }
}

// The expected object must carry all five coefficients. The key's two characters pick the field:
// 'a' with 0, 1 or 2, and 'b' with 1 or 2.
void checkBiquad(const std::string& where, const json& e, const biquad& f, Mismatches& mm)
{
  for (const char* key : {"a0", "a1", "a2", "b1", "b2"})
  {
    const double actual = key[0] == 'a' ? (key[1] == '0' ? f.a0 : key[1] == '1' ? f.a1 : f.a2)
                                        : (key[1] == '1' ? f.b1 : f.b2);
    mm.check(where + " " + key, e.at(key).get<double>(), actual, Kind::Unit);
  }
}

// Maps a JSON filter name to the engine's biquad by linear search. It returns nullptr for an
// unknown name, which the caller turns into a CaseError.
const biquad* engineFilter(const Tarvelo& plug, const std::string& name)
{
  const std::pair<const char*, const biquad*> filters[] = {
    {"lowBandFilter", &plug.engine.lowBandFilter}, {"midBandFilter", &plug.engine.midBandFilter},
    {"highBandFilter", &plug.engine.highBandFilter}, {"lowShelfL", &plug.engine.lowShelfL},
    {"lowShelfR", &plug.engine.lowShelfR},         {"midPeakL", &plug.engine.midPeakL},
    {"midPeakR", &plug.engine.midPeakR},           {"highShelfL", &plug.engine.highShelfL},
    {"highShelfR", &plug.engine.highShelfR},       {"inputFilterL", &plug.engine.inputFilterL},
    {"inputFilterR", &plug.engine.inputFilterR},
  };
  for (const auto& [n, f] : filters)
  {
    if (name == n)
      return f;
  }
  return nullptr;
}

// Searches the double settings first, then the int32 switches widened to double, so both kinds
// compare through the same check. nullopt means the name is in neither table.
std::optional<double> engineSetting(const Tarvelo& plug, const std::string& name)
{
  const std::pair<const char*, const std::atomic<double>*> settings[] = {
    {"lowAttack", &plug.engine.lowAttack},       {"lowRelease", &plug.engine.lowRelease},     {"lowInput", &plug.engine.lowInput},
    {"lowOutput", &plug.engine.lowOutput},       {"lowMix", &plug.engine.lowMix},             {"midAttack", &plug.engine.midAttack},
    {"midRelease", &plug.engine.midRelease},     {"midInput", &plug.engine.midInput},         {"midOutput", &plug.engine.midOutput},
    {"midMix", &plug.engine.midMix},             {"highAttack", &plug.engine.highAttack},     {"highRelease", &plug.engine.highRelease},
    {"highInput", &plug.engine.highInput},       {"highOutput", &plug.engine.highOutput},     {"highMix", &plug.engine.highMix},
    {"lowCrossover", &plug.engine.lowCrossover}, {"highCrossover", &plug.engine.highCrossover}, {"inputGain", &plug.engine.inputGain},
    {"outputGain", &plug.engine.outputGain},     {"mix", &plug.engine.mix},
  };
  for (const auto& [n, s] : settings)
  {
    if (name == n)
      return s->load();
  }
  const std::pair<const char*, const std::atomic<int32_t>*> switches[] = {
    {"lowSidechain", &plug.engine.lowSidechain}, {"lowActive", &plug.engine.lowActive},       {"midSidechain", &plug.engine.midSidechain},
    {"midActive", &plug.engine.midActive},       {"highSidechain", &plug.engine.highSidechain}, {"highActive", &plug.engine.highActive},
    {"active", &plug.engine.active},             {"oversampling", &plug.engine.oversampling}, {"latencySamples", &plug.engine.latencySamples},
  };
  for (const auto& [n, s] : switches)
  {
    if (name == n)
      return static_cast<double>(s->load());
  }
  return std::nullopt;
}

void replayUnits(const json& u, Mismatches& mm)
{
  // Each unit section is optional. Sections absent from units.json are not run, and the units
  // report counts only the values that were present.
  if (u.contains("biquad_coeffs"))
    forEachCase(u["biquad_coeffs"], [&](const json& e, size_t i) {
      // A fresh filter for each entry, so no state carries from one entry to the next.
      biquad f;
      f.setBiquad(e.at("type").get<int32_t>(), e.at("Fc").get<double>(), e.at("Q").get<double>(),
                  e.at("peakGain").get<double>());
      checkBiquad("biquad_coeffs[" + std::to_string(i) + "]", e, f, mm);
    });

  if (u.contains("biquad_process"))
    forEachCase(u["biquad_process"], [&](const json& e, size_t i) {
      biquad f;
      f.setBiquad(e.at("type").get<int32_t>(), e.at("Fc").get<double>(), e.at("Q").get<double>(),
                  e.at("peakGain").get<double>());
      const auto x = doubles(e.at("x"));
      const auto y = doubles(e.at("y"));
      const std::string where = "biquad_process[" + std::to_string(i) + "]";
      // Runs to the shorter of x and y. The input is narrowed to float before process and the
      // result widened back, so the expected y must match that float path.
      for (size_t k = 0; k < x.size() && k < y.size(); ++k)
        mm.check(where + " y[" + std::to_string(k) + "]", y[k],
                 static_cast<double>(f.process(static_cast<float>(x[k]))));
      // After the samples, the final state of both delay elements is compared as well.
      mm.check(where + " z1", e.at("z1").get<double>(), f.z1, Kind::Unit);
      mm.check(where + " z2", e.at("z2").get<double>(), f.z2, Kind::Unit);
    });

  if (u.contains("compressor_runs"))
    forEachCase(u["compressor_runs"], [&](const json& e, size_t i) {
      compressor comp;
      const auto x = doubles(e.at("x"));
      const auto ratio = doubles(e.at("ratio"));
      const auto gr = doubles(e.at("gainReduction"));
      const auto env = doubles(e.at("envelope"));
      const std::string where = "compressor_runs[" + std::to_string(i) + "]";
      for (size_t k = 0; k < x.size(); ++k)
      {
        const double r = comp.gainComputer(x[k], x[k]);
        mm.check(where + " gainReduction[" + std::to_string(k) + "]", gr.at(k), r, Kind::ReductionDb);
        mm.check(where + " envelope[" + std::to_string(k) + "]", env.at(k), comp.envelope, Kind::Unit);
        comp.setAttack(e.at("attack_ms").get<double>());
        comp.setRelease(e.at("release_ms").get<double>());
        comp.setHold(0.0);
        comp.setRatio(ratio.at(k));
        comp.setThreshold(e.at("threshold_db").get<double>());
        comp.setKnee(e.at("knee").get<double>());
      }
    });

  if (u.contains("halfband"))
    forEachCase(u["halfband"], [&](const json& e, size_t i) {
      // A fresh halfband for each entry, fed sample by sample. y must hold at least as many values
      // as x, or at() throws.
      halfbandFir h;
      const auto x = doubles(e.at("x"));
      const auto y = doubles(e.at("y"));
      for (size_t k = 0; k < x.size(); ++k)
        mm.check("halfband[" + std::to_string(i) + "] y[" + std::to_string(k) + "]", y.at(k), h.process(x[k]));
    });

  if (u.contains("halfband_reset"))
    forEachCase(u["halfband_reset"], [&](const json& e, size_t i) {
      halfbandFir h;
      const std::string where = "halfband_reset[" + std::to_string(i) + "]";
      const auto xb = doubles(e.at("x_before"));
      const auto yb = doubles(e.at("y_before"));
      for (size_t k = 0; k < xb.size(); ++k)
        mm.check(where + " y_before[" + std::to_string(k) + "]", yb.at(k), h.process(xb[k]));
      // Both runs use one filter, so y_after shows what reset() leaves of the state that x_before
      // built up.
      h.reset();
      const auto xa = doubles(e.at("x_after"));
      const auto ya = doubles(e.at("y_after"));
      for (size_t k = 0; k < xa.size(); ++k)
        mm.check(where + " y_after[" + std::to_string(k) + "]", ya.at(k), h.process(xa[k]));
    });

  if (u.contains("halfband_coeffs"))
  {
    const auto taps = doubles(u["halfband_coeffs"]);
    // The tap count is compared as an integer, then the taps are compared up to the shorter
    // length, so a wrong count is reported once rather than once per missing tap.
    mm.checkInt("halfband_coeffs count", halfbandFir::kTaps, static_cast<long long>(taps.size()));
    for (size_t k = 0; k < taps.size() && k < static_cast<size_t>(halfbandFir::kTaps); ++k)
      mm.check("halfband_coeffs[" + std::to_string(k) + "]", taps[k], halfbandFir::coeffs[k], Kind::Unit);
  }

  if (u.contains("saturate"))
    forEachCase(u["saturate"], [&](const json& e, size_t i) {
      const double g = e.at("shaperGain").get<double>();
      const auto x = doubles(e.at("x"));
      const auto y = doubles(e.at("y"));
      for (size_t k = 0; k < x.size(); ++k)
        mm.check("saturate[" + std::to_string(i) + "] y[" + std::to_string(k) + "]", y.at(k), saturate(x[k], g));
    });

  if (u.contains("meter_ballistics"))
    forEachCase(u["meter_ballistics"], [&](const json& e, size_t i) {
      // The state is threaded through: each step starts from the previous result, beginning with
      // state0, so an early difference shows in every later state.
      const double fs = e.at("sample_rate").get<double>();
      double s = e.at("state0").get<double>();
      const auto value = doubles(e.at("value"));
      const auto state = doubles(e.at("state"));
      for (size_t k = 0; k < value.size(); ++k)
      {
        s = meterBallistics(s, value[k], fs);
        mm.check("meter_ballistics[" + std::to_string(i) + "] state[" + std::to_string(k) + "]", state.at(k), s,
                 Kind::Meter);
      }
    });

  if (u.contains("param_conversions"))
    forEachCase(u["param_conversions"], [&](const json& e, size_t i) {
      // One plug per entry. Its values are applied in order on that same plug, and the named
      // engine setting is read after each one.
      auto plug = newPlug();
      const int index = e.at("index").get<int>();
      const std::string setting = e.at("setting").get<std::string>();
      const auto value = doubles(e.at("value"));
      const auto want = doubles(e.at("expected"));
      for (size_t k = 0; k < value.size(); ++k)
      {
        setParam(*plug, index, value[k]);
        const auto actual = engineSetting(*plug, setting);
        if (!actual)
          throw CaseError("unknown engine setting \"" + setting + "\"");
        mm.check("param_conversions[" + std::to_string(i) + "] " + setting + "(" + std::to_string(value[k]) + ")",
                 want.at(k), *actual, Kind::Unit);
      }
    });

  if (u.contains("engine_filters"))
    forEachCase(u["engine_filters"], [&](const json& e, size_t i) {
      auto plug = newPlug();
      // params is an object whose keys are parameter indices written as text; a non-numeric key
      // throws from std::stoi.
      for (const auto& [key, v] : e.at("params").items())
        setParam(*plug, std::stoi(key), v.get<double>());
      plug->SetSampleRate(e.at("sample_rate").get<double>());
      double silence[1] = {0.0};
      double sink[2][1];
      double* ins[4] = {silence, silence, silence, silence};
      double* outs[2] = {sink[0], sink[1]};
      // A zero-frame call over one-value silent buffers, which only supply valid pointers. It runs
      // after the parameters and sample rate are in place and before any filter is read.
      plug->ProcessBlock(ins, outs, 0);
      for (const auto& [name, fe] : e.at("filters").items())
      {
        const biquad* f = engineFilter(*plug, name);
        if (!f)
          throw CaseError("unknown filter \"" + name + "\"");
        const std::string where = "engine_filters[" + std::to_string(i) + "] " + name;
        // The filter type is compared exactly as an integer; Fc, Q, peakGain and the coefficients
        // use the Unit allowance.
        mm.checkInt(where + " type", fe.at("type").get<long long>(), f->type);
        mm.check(where + " Fc", fe.at("Fc").get<double>(), f->Fc, Kind::Unit);
        mm.check(where + " Q", fe.at("Q").get<double>(), f->Q, Kind::Unit);
        mm.check(where + " peakGain", fe.at("peakGain").get<double>(), f->peakGain, Kind::Unit);
        checkBiquad(where, fe, *f, mm);
      }
    });
}

// When index.json is present, it lists the cases in their run order. Otherwise every .json file
// except units.json is taken by its stem and sorted, so the order does not depend on the directory
// listing.
std::vector<std::string> caseNames(const fs::path& dir)
{
  if (fs::exists(dir / "index.json"))
  {
    const json index = readJson(dir / "index.json");
    std::vector<std::string> names;
    for (const auto& n : index.at("cases"))
      names.push_back(n.get<std::string>());
    return names;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
  {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".json" && name != "units.json")
      names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Prints one PASS or FAIL line plus up to five recorded mismatches. The return value feeds main's
// overall status.
bool report(const std::string& name, const Mismatches& mm)
{
  if (mm.ok())
  {
    if (mm.tolerated() > 0)
      std::printf("PASS %s (%lld values, %lld within tolerance)\n", name.c_str(), mm.compared(), mm.tolerated());
    else
      std::printf("PASS %s (%lld values)\n", name.c_str(), mm.compared());
    return true;
  }
  std::printf("FAIL %s: %lld of %lld values differ\n", name.c_str(), mm.count(), mm.compared());
  for (const auto& line : mm.first())
    std::printf("     %s\n", line.c_str());
  return false;
}

} // namespace

/** The set named by --isa, which TARVELO_ISA must have chosen: 0 when it did, else 77 (skipped) when the
 *  processor lacks the set, or 1. */
int checkIsa(const char* program, const char* name)
{
  // Prepares the processor data that __builtin_cpu_supports reads below.
  __builtin_cpu_init();
  // sse2 counts as always present. avx512 counts only when the F, VL, DQ and BW extensions are all
  // reported.
  const struct
  {
    const char* name;
    isa set;
    bool available;
  } sets[] = {{"sse2", isa::sse2, true},
              {"avx2", isa::avx2, __builtin_cpu_supports("avx2") != 0},
              {"avx512", isa::avx512,
               __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                 __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")}};
  for (const auto& s : sets)
  {
    if (std::strcmp(name, s.name) != 0)
      continue;
    // A match passes before availability is checked, so a processor that lacks the set leads to 77
    // only when the engine chose something else.
    if (engineIsa() == s.set)
      return 0;
    if (!s.available)
    {
      std::printf("SKIP: this processor has no %s\n", s.name);
      return 77;
    }
    std::printf("FAIL: the engine runs %s, not %s (TARVELO_ISA=%s)\n", isaName(engineIsa()), s.name,
                std::getenv("TARVELO_ISA") ? std::getenv("TARVELO_ISA") : "");
    return 1;
  }
  // A name outside the table is a usage error, with exit status 2.
  std::fprintf(stderr, "%s: --isa is sse2, avx2 or avx512, not \"%s\"\n", program, name);
  return 2;
}

int main(int argc, char** argv)
{
  const char* const usage = "usage: %s [--tolerance] [--isa sse2|avx2|avx512] <case directory> [case name ...]\n";
  int first = 1;
  const char* wantedIsa = nullptr;
  // Options are read up to the first argument that is not one. That argument is the directory, and
  // every argument after it names a case. A lone '-' is taken as a directory, not an option.
  for (; first < argc; ++first)
  {
    const std::string arg = argv[first];
    if (arg == "--help" || arg == "-h")
    {
      std::printf(usage, argv[0]);
      return 0;
    }
    if (arg == "--tolerance")
      gTolerant = true;
    else if (arg == "--isa")
    {
      if (first + 1 >= argc)
      {
        std::fprintf(stderr, "%s: --isa needs sse2, avx2 or avx512\n", argv[0]);
        return 2;
      }
      wantedIsa = argv[++first];
    }
    else if (arg.size() > 1 && arg[0] == '-')
    {
      std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
      return 2;
    }
    else
      break;
  }
  if (argc <= first)
  {
    std::fprintf(stderr, usage, argv[0]);
    return 2;
  }
  // The engine ignores a TARVELO_ISA it cannot read (a host must never stop for it), and would then run the
  // widest set while the caller believes it narrowed the choice.
  isa named = isa::sse2;
  // An unset or empty TARVELO_ISA passes; only a non-empty value that isaFromName rejects stops
  // the run.
  if (const char* env = std::getenv("TARVELO_ISA"); env && *env && !isaFromName(env, named))
  {
    std::fprintf(stderr, "%s: TARVELO_ISA is sse2, avx2 or avx512, not \"%s\"\n", argv[0], env);
    return 2;
  }
  // The ISA check runs before the directory is examined, so a skip (77) or a mismatch ends the run
  // without reading any case.
  if (wantedIsa)
  {
    if (const int status = checkIsa(argv[0], wantedIsa); status != 0)
      return status;
  }
  const fs::path dir = argv[first];
  if (!fs::is_directory(dir))
  {
    std::fprintf(stderr, "%s: not a directory: %s\n", argv[0], dir.string().c_str());
    return 2;
  }

  bool allPassed = true;
  int ran = 0;
  try
  {
    std::vector<std::string> names;
    for (int i = first + 1; i < argc; ++i)
      names.emplace_back(argv[i]);
    // With names given, only those cases run, in the order given, and units.json runs only if
    // 'units' is among them.
    const bool onlyNamed = !names.empty();
    if (!onlyNamed)
      names = caseNames(dir);

    for (const auto& name : names)
    {
      // 'units' is not a case file; it selects units.json further down.
      if (name == "units")
        continue;
      ++ran;
      try
      {
        // Each case runs twice, first in whole blocks and then frame by frame. Each pass gets its
        // own fresh plug from replayCase and its own Mismatches, and prints its own report line.
        const json c = readJson(dir / (name + ".json"));
        Mismatches whole;
        replayCase(dir, c, false, whole);
        Mismatches perFrame;
        replayCase(dir, c, true, perFrame);
        // &= on bool still calls report, so both lines print even when the first one fails.
        allPassed &= report(name, whole);
        allPassed &= report(name + " (frame by frame)", perFrame);
      }
      catch (const std::exception& e)
      {
        // An exception stops only this case; the remaining cases still run.
        std::printf("FAIL %s: %s\n", name.c_str(), e.what());
        allPassed = false;
      }
    }

    const bool unitsWanted = !onlyNamed || std::find(names.begin(), names.end(), "units") != names.end();
    if (unitsWanted && fs::exists(dir / "units.json"))
    {
      ++ran;
      try
      {
        Mismatches mm;
        replayUnits(readJson(dir / "units.json"), mm);
        allPassed &= report("units", mm);
      }
      catch (const std::exception& e)
      {
        std::printf("FAIL units: %s\n", e.what());
        allPassed = false;
      }
    }
  }
  catch (const std::exception& e)
  {
    // Reached for errors outside any single case, such as an unreadable index.json or directory
    // listing; exit status 2.
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 2;
  }

  // Nothing ran: an empty directory without units.json, or only 'units' named where there is no
  // units.json.
  if (ran == 0)
  {
    std::fprintf(stderr, "%s: no cases in %s\n", argv[0], dir.string().c_str());
    return 2;
  }
  // 0 only when every case and the units passed; any mismatch or failed case gives 1.
  return allPassed ? 0 : 1;
}
