/*
 * Lv2Host loads every installed LV2 bundle once and offers a URID map, the block-length options
 * and the sample rate to each instance as features. make() looks a plug-in up by URI, instantiates
 * it, connects each of its ports to buffers owned by the returned Lv2Subject, and then activates
 * it. The option entries and the feature array point into the host's own fields, so a host must
 * stay where it was built and must not be copied. The subject frees its instance itself, while the
 * host frees the world.
 */
#pragma once

// The other side of the comparison: LV2 plug-ins through lilv, with the features a compressor asks of its host.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include "CompareRate.h"

namespace benchcompare
{
// Hands out one id per distinct URI, in the order of first request, so the first URI mapped gets 1
// and the second gets 2; asking again for a URI returns its earlier id.
class UridMap
{
public:
  LV2_URID map(const char* uri)
  {
    const auto it = mIds.find(uri);
    if (it != mIds.end())
      return it->second;
    // Counting from size + 1 keeps 0 out of use, since LV2 treats URID 0 as no mapping.
    const auto id = static_cast<LV2_URID>(mIds.size() + 1);
    mIds.emplace(uri, id);
    return id;
  }
  // The C entry point for plug-ins; the handle is the UridMap stored in the LV2_URID_Map below.
  static LV2_URID callback(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->map(uri); }

private:
  std::map<std::string, LV2_URID> mIds;
};

struct Lv2Subject
{
  LilvInstance* instance = nullptr;
  // scratch holds 16 blocks: its first block takes extra audio inputs and ports of unknown type,
  // and blocks 2 to 9 take audio outputs beyond the second.
  std::vector<float> in[2], out[2], scratch;
  // One value per port index, so a control port's connection is &controls[p]; the vector must not
  // be resized once ports are connected.
  std::vector<float> controls;
  std::vector<std::vector<uint8_t>> atoms;
  std::vector<std::pair<LV2_Atom*, uint32_t>> atomOutputs; // atom and capacity, reset before every run

  // An activated instance is deactivated before it is freed, as the LV2 lifecycle requires.
  ~Lv2Subject()
  {
    if (instance)
    {
      lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }
};

struct Lv2Host
{
  LilvWorld* world = lilv_world_new();
  UridMap urids;
  LV2_URID_Map map{&urids, UridMap::callback};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  int32_t minBlock = 1, maxBlock = 256, nominalBlock = 256;
  float sampleRate = static_cast<float>(kRate);
  std::vector<LV2_Options_Option> options;
  LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  // lilv expects the feature list to end with a null pointer.
  const LV2_Feature* features[4] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

  explicit Lv2Host(int block)
  {
    lilv_world_load_all(world);
    // Max and nominal block lengths are set to the same value, so the plug-in is told that no run
    // exceeds block frames.
    maxBlock = nominalBlock = block;
    const LV2_URID intType = urids.map(LV2_ATOM__Int);
    const LV2_URID floatType = urids.map(LV2_ATOM__Float);
    // The list ends with an all-zero entry, and each value points at a host field rather than
    // holding a copy.
    options = {
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock},
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock},
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &nominalBlock},
      {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &sampleRate},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // options is not resized after this, so the pointer stays valid for the host's lifetime.
    optionsFeature.data = options.data();
  }
  ~Lv2Host() { lilv_world_free(world); }

  /** Null when the plug-in is not installed. */
  std::shared_ptr<Lv2Subject> make(const std::string& uri, const std::map<std::string, float>& settings, int block,
                                   std::string& name)
  {
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    if (!plugin)
      return nullptr;
    LilvNode* pluginName = lilv_plugin_get_name(plugin);
    // Falls back to the URI when the plug-in declares no name.
    name = pluginName ? lilv_node_as_string(pluginName) : uri;
    lilv_node_free(pluginName);

    auto s = std::make_shared<Lv2Subject>();
    s->instance = lilv_plugin_instantiate(plugin, kRate, features);
    if (!s->instance)
      throw std::runtime_error(uri + ": lilv could not instantiate it");

    // Every audio buffer holds exactly block frames, so a run must never be given more than that.
    const auto n = static_cast<size_t>(block);
    for (auto& b : s->in)
      b.assign(n, 0.0f);
    for (auto& b : s->out)
      b.assign(n, 0.0f);
    // Take the third audio output, which has audioOut = 2: it lands at offset n * (2 + 2) = 4n.
    // Because audioOut % 8 only yields 0 to 7, extra outputs stay within blocks 2 to 9 of the 16.
    s->scratch.assign(n * 16, 0.0f);

    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(ports), maxs(ports), defaults(ports);
    // Ports with no declared minimum, maximum or default get NaN in these arrays.
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
    s->controls.assign(ports, 0.0f);
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    // Each setting is erased from this copy when a port takes it; whatever is left is reported
    // after the loop.
    std::map<std::string, float> unused = settings;
    int audioIn = 0;
    int audioOut = 0;
    for (uint32_t p = 0; p < ports; ++p)
    {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      const bool isInput = lilv_port_is_a(plugin, port, input);
      const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      if (lilv_port_is_a(plugin, port, audio))
      {
        // The first two audio inputs and outputs carry the signal; any further (a side-chain) gets silence.
        float* buf = isInput ? (audioIn < 2 ? s->in[audioIn].data() : s->scratch.data())
                             : (audioOut < 2 ? s->out[audioOut].data() : s->scratch.data() + n * (2 + audioOut % 8));
        (isInput ? audioIn : audioOut)++;
        lilv_instance_connect_port(s->instance, p, buf);
      }
      else if (lilv_port_is_a(plugin, port, control))
      {
        // Uses the port's default if it has one, otherwise its minimum, otherwise 0.
        float v = std::isnan(defaults[p]) ? (std::isnan(mins[p]) ? 0.0f : mins[p]) : defaults[p];
        // Settings apply only to control inputs, so a symbol that names an output keeps its
        // default value and is still reported as unused.
        if (const auto it = settings.find(symbol); isInput && it != settings.end())
        {
          v = it->second;
          unused.erase(symbol);
        }
        s->controls[p] = v;
        lilv_instance_connect_port(s->instance, p, &s->controls[p]);
      }
      else if (lilv_port_is_a(plugin, port, atom))
      {
        // Each sequence gets 8192 bytes of room for events after its header.
        constexpr uint32_t kCapacity = 8192;
        s->atoms.emplace_back(kCapacity + sizeof(LV2_Atom_Sequence), 0);
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(s->atoms.back().data());
        seq->atom.type = urids.map(LV2_ATOM__Sequence);
        // The sequence starts empty, with its size covering only the body header.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        if (!isInput)
          s->atomOutputs.emplace_back(&seq->atom, kCapacity);
        lilv_instance_connect_port(s->instance, p, seq);
      }
      else
      {
        // Any other port kind, such as CV, shares the start of scratch.
        lilv_instance_connect_port(s->instance, p, s->scratch.data());
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(atom);
    for (const auto& [symbol, value] : unused)
      std::fprintf(stderr, "warning: %s has no control input \"%s\"\n", uri.c_str(), symbol.c_str());
    // Activation comes last, once every port has a buffer.
    lilv_instance_activate(s->instance);
    return s;
  }
};
} // namespace benchcompare
