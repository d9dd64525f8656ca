/*
 * makeTarvelo loads the VST3 module, takes its factory, picks its audio class and creates an
 * instance. It converts each titled plain value to a normalized one, mirrors it to the controller
 * when there is one, and records it in initial so the first process call can queue it. It then
 * prepares stereo processing at kRate with no side-chain and allocates the change list and the
 * output buffers.
 */
#include "Vst3Subject.h"

#include <stdexcept>

#include "CompareRate.h"
#include "HostError.h"
#include "Module.h"

namespace benchcompare
{
std::shared_ptr<Vst3Subject> makeTarvelo(const std::string& bundle, const std::vector<std::pair<std::string, double>>& params,
                                         int block)
{
  auto s = std::make_shared<Vst3Subject>();
  auto module = vst3host::Module::load(bundle);
  auto factory = module->factory();
  if (!factory)
    throw std::runtime_error(bundle + ": the module hands out no factory");
  const auto cls = vst3host::findAudioClass(vst3host::describeFactory(factory.get()));
  s->plugin = vst3host::PluginInstance::create(module, factory.get(), cls);
  for (const auto& [title, plain] : params)
  {
    const auto& info = s->plugin->resolveParameter(title);
    s->initial.emplace_back(info.id, s->plugin->normalizedFromPlain(info, plain));
    if (auto* controller = s->plugin->controller())
      controller->setParamNormalized(info.id, s->initial.back().second);
  }
  vst3host::ProcessConfig config;
  config.sampleRate = kRate;
  config.maxBlock = block;
  config.precision = 64; // the engine's own sample type: the host converts nothing
  config.mainChannels = 2;
  config.sideChannels = 0;
  s->plugin->prepare(config);
  s->changes = new vst3host::ParameterChanges(static_cast<int>(s->initial.size()) + 1, 2);
  // One buffer of block samples for each output channel the prepared plug-in reports.
  s->out.assign(static_cast<size_t>(s->plugin->outputChannels()), std::vector<double>(static_cast<size_t>(block)));
  return s;
}
} // namespace benchcompare
