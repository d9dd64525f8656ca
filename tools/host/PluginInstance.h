#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "HostRef.h"
#include "Module.h"
#include "VST3.h"

namespace vst3host
{
/** One parameter as the controller publishes it, with its texts in UTF-8. */
struct ParameterInfo
{
  int index = 0;
  vst::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  Steinberg::int32 stepCount = 0;
  vst::ParamValue defaultNormalized = 0.0;
  Steinberg::int32 flags = 0;
};

struct BusDescription
{
  int index = 0;
  std::string name;
  vst::BusType type = vst::kMain;
  Steinberg::int32 channelCount = 0;
  bool defaultActive = false;
};

/** How the host wants to run the plug-in. Channel counts of 0 leave a bus out (a side-chain without signal). */
struct ProcessConfig
{
  double sampleRate = 48000.0;
  int maxBlock = 512;
  int precision = 64; // 32 or 64
  int mainChannels = 2;
  int sideChannels = 0;
  bool offline = false; // rendering a file rather than playing in real time
};

/** A plug-in object made from a module's class, initialised with the host's own objects, with its controller
 *  (the same object, or one made from the controller class the component names). It keeps its module loaded but
 *  not the factory it came from. */
class PluginInstance
{
public:
  struct Options
  {
    std::string hostName = "tarvelo-host";
    bool offerRunLoop = true;
  };

  /** Creates and initialises an object of `cls`. Throws Error with a one-line reason. */
  static std::unique_ptr<PluginInstance> create(std::shared_ptr<Module> module, Steinberg::IPluginFactory* factory,
                                                const ClassInfo& cls, const Options& options);
  static std::unique_ptr<PluginInstance> create(std::shared_ptr<Module> module, Steinberg::IPluginFactory* factory,
                                                const ClassInfo& cls)
  {
    return create(std::move(module), factory, cls, Options());
  }
  /** Stops processing if it runs, terminates and releases the plug-in. */
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  vst::IComponent* component() const { return mComponent.get(); }
  vst::IAudioProcessor* processor() const { return mProcessor.get(); }
  vst::IEditController* controller() const { return mController.get(); }
  bool controllerIsComponent() const { return mControllerIsComponent; }
  HostApplication& host() const { return *mHost; }
  ComponentHandler& handler() const { return *mHandler; }
  /** Null when the run loop is not offered. */
  RunLoop* runLoop() const { return mHost->runLoop(); }

  std::vector<BusDescription> buses(vst::BusDirection direction) const;

  const std::vector<ParameterInfo>& parameters() const { return mParameters; }
  const ParameterInfo* parameterById(vst::ParamID id) const;
  /** A parameter named by its title or, when no title matches, by its decimal ID. Throws Error for an unknown
   *  name and for a title that several parameters share. */
  const ParameterInfo& resolveParameter(const std::string& name) const;
  /** The real values at the two ends of the parameter's range, lower first. */
  std::pair<double, double> plainRange(vst::ParamID id) const;
  /** `plain` as a normalised value; throws Error when it lies outside the range. */
  double normalizedFromPlain(const ParameterInfo& param, double plain) const;
  std::string displayText(vst::ParamID id, double normalized) const;

  /** Bus arrangements, set-up, activation and processing on. Throws Error when the plug-in refuses. */
  void prepare(const ProcessConfig& config);
  /** Processing off and deactivation; nothing when not prepared. */
  void stop();
  bool prepared() const { return mPrepared; }
  /** The channels of each bus as prepared (the plug-in may have refused the ones asked for). */
  int mainChannels() const { return mMainChannels; }
  int sideChannels() const { return mSideChannels; }
  int outputChannels() const { return mOutChannels; }
  const ProcessConfig& config() const { return mConfig; }

  /** One block: `main` and `side` hold the channels given to prepare (a missing one repeats the last), `out`
   *  outputChannels() channels. Converts to and from 32-bit samples when so prepared. */
  Steinberg::tresult process(const double* const* main, const double* const* side, double* const* out, int frames,
                             vst::IParameterChanges* changes);

  /** The component's state, and the controller's. */
  std::vector<uint8_t> saveState() const;
  /** Component state into the component, then into the controller; the component's result. */
  Steinberg::tresult loadState(const std::vector<uint8_t>& bytes);

private:
  PluginInstance() = default;
  template <typename T>
  Steinberg::tresult processAs(const double* const* main, const double* const* side, double* const* out, int frames,
                               vst::IParameterChanges* changes);
  void readParameters();

  std::shared_ptr<Module> mModule;
  HostApplication* mHost = nullptr;
  ComponentHandler* mHandler = nullptr;
  Ref<vst::IComponent> mComponent;
  Ref<vst::IAudioProcessor> mProcessor;
  Ref<vst::IEditController> mController;
  bool mControllerIsComponent = false;
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  std::vector<ParameterInfo> mParameters;

  ProcessConfig mConfig;
  bool mPrepared = false;
  int mMainBus = -1;
  int mSideBus = -1;
  int mMainChannels = 0;
  int mSideChannels = 0;
  int mOutChannels = 0;
  std::vector<vst::AudioBusBuffers> mInputBuses;
  std::vector<vst::AudioBusBuffers> mOutputBuses;
  std::vector<std::vector<float>> mBuffers32;   // main in, side in, out
  std::vector<std::vector<double>> mBuffers64;
  std::vector<void*> mChannelPointers;
  ParameterChanges* mOutputChanges = nullptr;
  vst::ProcessContext mContext = {};
};

} // namespace vst3host
