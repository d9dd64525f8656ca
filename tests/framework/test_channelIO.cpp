/*
 * Tests the channel I/O string parser and IPlugProcessor's checks against the configurations it
 * produces. Configurations are separated by spaces and written as inputs-outputs, with buses
 * separated by dots. For example, "2.1-2" is a 2-channel main input plus a 1-channel second input,
 * feeding one 2-channel output. Malformed entries are expected to be skipped, and the totals are
 * the maxima over all configurations. LegalIO must accept an arrangement only if it matches a
 * declared configuration, with trailing inactive buses ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IPlugChannelIO.h"
#include "IPlugProcessor.h"

using iplug::IOConfig;

namespace
{
// Eight configurations: a 1- or 2-channel main input, some with a second input bus of 1 or 2
// channels, feeding a 1- or 2-channel output.
const char* const kTarveloIO = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";

// Gathers every output of ParseChannelIOStr so a test can compare the returned count with the
// vector it fills.
struct Parsed
{
  std::vector<IOConfig> configs;
  int count = 0, inChans = 0, outChans = 0, inBuses = 0, outBuses = 0;
};

Parsed parse(const char* str)
{
  Parsed p;
  p.count = iplug::ParseChannelIOStr(str, p.configs, p.inChans, p.outChans, p.inBuses, p.outBuses);
  return p;
}

// Rebuilds the string form from parsed configurations, so expectations can be written as strings;
// for example, inBuses {2, 1} and outBuses {2} give "2.1-2".
std::string describe(const std::vector<IOConfig>& configs)
{
  std::string s;
  for (const IOConfig& c : configs)
  {
    if (!s.empty())
      s += ' ';
    for (size_t i = 0; i < c.inBuses.size(); ++i)
      s += (i ? "." : "") + std::to_string(c.inBuses[i]);
    s += '-';
    for (size_t i = 0; i < c.outBuses.size(); ++i)
      s += (i ? "." : "") + std::to_string(c.outBuses[i]);
  }
  return s;
}
} // namespace

TEST(ChannelIO, ParsesTheEightConfigurations)
{
  const Parsed p = parse(kTarveloIO);
  ASSERT_EQ(p.count, 8);
  ASSERT_EQ(p.configs.size(), 8u);
  const std::vector<std::vector<int>> in = {{1}, {1, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 1}, {2}, {2, 2}};
  const std::vector<std::vector<int>> out = {{1}, {1}, {1}, {2}, {1}, {2}, {2}, {2}};
  for (size_t i = 0; i < 8; ++i)
  {
    EXPECT_EQ(p.configs[i].inBuses, in[i]) << i;
    EXPECT_EQ(p.configs[i].outBuses, out[i]) << i;
  }
  EXPECT_EQ(p.configs[7].GetTotalNChannels(iplug::kInput), 4);
  // NChansOnBusSAFE returns 0 for bus indexes outside the configuration; configuration 7 has input
  // buses 0 and 1 only.
  EXPECT_EQ(p.configs[7].NChansOnBusSAFE(iplug::kInput, 1), 2);
  EXPECT_EQ(p.configs[7].NChansOnBusSAFE(iplug::kInput, 2), 0);
  EXPECT_EQ(p.configs[7].NChansOnBusSAFE(iplug::kInput, -1), 0);
  // Totals are the largest of any configuration.
  EXPECT_EQ(p.inChans, 4);
  // The most input channels, 4, come from 2.2-2. The most input buses, 2, come from any entry with
  // a second input, and every entry has a single output bus.
  EXPECT_EQ(p.outChans, 2);
  EXPECT_EQ(p.inBuses, 2);
  EXPECT_EQ(p.outBuses, 1);
}

TEST(ChannelIO, SkipsMalformedConfigurations)
{
  const struct
  {
    const char* str;
    const char* kept;
  } cases[] = {
    {"1-1 x 2-2", "1-1 2-2"},
    {"  2-2    1-1 ", "2-2 1-1"},
    {"1- -1 - 2-2", "2-2"},
    {"1--1 1-1-1 2-2", "2-2"},
    {"1.-1 .1-1 1..2-2 2.1-1", "2.1-1"},
    {"a-b 1-b 2-2.x 2-2", "2-2"},
    {"1.2-2.1", "1.2-2.1"},
    {"", ""},
    {"garbage", ""},
  };
  // Going by the rows, an entry is dropped if either side is empty or not a number, if it has more
  // than one dash, or if a bus between dots is empty. Leading, trailing and repeated spaces are
  // ignored, and the returned count must equal the number of entries kept.
  for (const auto& c : cases)
  {
    const Parsed p = parse(c.str);
    EXPECT_EQ(describe(p.configs), c.kept) << '"' << c.str << '"';
    EXPECT_EQ(p.count, static_cast<int>(p.configs.size()));
  }
  // A null string is accepted and yields nothing.
  const Parsed none = parse(nullptr);
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.configs.empty());
}

TEST(ChannelIO, ParsingReplacesEarlierResults)
{
  Parsed p = parse(kTarveloIO);
  // Parsing into the vectors and totals of an earlier eight-entry parse must replace them, not add
  // to them, so the totals fall to those of 2-2.
  p.count = iplug::ParseChannelIOStr("2-2", p.configs, p.inChans, p.outChans, p.inBuses, p.outBuses);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(describe(p.configs), "2-2");
  EXPECT_EQ(p.inChans, 2);
  EXPECT_EQ(p.inBuses, 1);
}

class LegalIO : public testing::Test
{
protected:
  static iplug::Config config()
  {
    iplug::Config c;
    c.channelIOStr = kTarveloIO;
    return c;
  }
  // Each test gets a fresh processor built from the eight configurations.
  iplug::IPlugProcessor processor{config()};
};

TEST_F(LegalIO, KnowsItsConfigurations)
{
  EXPECT_EQ(processor.NIOConfigs(), 8);
  ASSERT_NE(processor.GetIOConfig(7), nullptr);
  EXPECT_EQ(processor.GetIOConfig(7)->inBuses, (std::vector<int>{2, 2}));
  // Out-of-range indexes, 8 and -1, return null.
  EXPECT_EQ(processor.GetIOConfig(8), nullptr);
  EXPECT_EQ(processor.GetIOConfig(-1), nullptr);
  EXPECT_EQ(processor.MaxNChannels(iplug::kInput), 4);
  EXPECT_EQ(processor.MaxNChannels(iplug::kOutput), 2);
  EXPECT_EQ(processor.MaxNBuses(iplug::kInput), 2);
  EXPECT_EQ(processor.MaxNBuses(iplug::kOutput), 1);
}

TEST_F(LegalIO, AcceptsDeclaredArrangementsOnly)
{
  const struct
  {
    std::vector<int> in, out;
    bool legal;
  } cases[] = {
    // every declared configuration
    {{1}, {1}, true},
    {{1, 1}, {1}, true},
    {{1, 2}, {1}, true},
    {{1, 2}, {2}, true},
    {{2, 1}, {1}, true},
    {{2, 1}, {2}, true},
    {{2}, {2}, true},
    {{2, 2}, {2}, true},
    // an inactive side-chain bus at the end is no bus
    {{2, 0}, {2}, true},
    {{1, 0}, {1}, true},
    {{2, 0}, {2, 0}, true},
    // not declared
    {{1}, {2}, false},
    {{2}, {1}, false},
    {{1, 1}, {2}, false},
    {{2, 2}, {1}, false},
    {{2, 2, 2}, {2}, false},
    {{0, 2}, {2}, false}, // an inactive main bus is not trailing
    {{6}, {6}, false},
    {{}, {}, false},
    {{2}, {}, false},
    {{0}, {0}, false},
  };
  // LegalIO and the free MatchesIOConfig run on the same rows, so the two must agree. A trailing
  // 0-channel bus counts as absent, so {2, 0} to {2} matches 2-2, but a leading 0 does not. Empty
  // sides and all-zero sides match nothing.
  for (const auto& c : cases)
  {
    IOConfig shown{c.in, c.out};
    EXPECT_EQ(processor.LegalIO(c.in, c.out), c.legal) << describe({shown});
    EXPECT_EQ(iplug::MatchesIOConfig(processor.GetIOConfigs(), c.in, c.out), c.legal) << describe({shown});
  }
}

TEST(ChannelIO, NoConfigurationsAcceptNothing)
{
  // A default Config has no channel string, so there are no configurations and LegalIO refuses
  // even a plain stereo arrangement.
  iplug::IPlugProcessor processor{iplug::Config{}};
  EXPECT_EQ(processor.NIOConfigs(), 0);
  EXPECT_FALSE(processor.LegalIO({2}, {2}));
}
