#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "../plugbase/IPlugAPIBase.h"
#include "../core/IPlugProcessBuffers.h"
#include "../core/IPlugProcessor.h"
#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_CIPlugParameters.h"

namespace iplug
{
/** The AAX per-format base: the plug-in as the host's effect-parameters object (reference counted through
 *  CACFUnknown), with one host parameter per declared plug-in parameter plus the master bypass, the plug-in state
 *  as its one chunk, and the render calls handed to ProcessBlock. */
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  /** Host blocks longer than this are processed in slices of it, so no block ever needs new buffers. */
  static constexpr int kRenderSliceFrames = 1024;
  /** The main buses carry at most this many channels in every configuration. */
  static constexpr int kMaxMainChannels = 2;
  /** Where the side-chain channel reaches ProcessBlock. */
  static constexpr int kSideChainChannel = 2;

  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  /** The create procedure with ID 0: a new plug-in object (through MakePlug) as its AAX_CIPlugParameters, or null.
   *  Defined by the module's entry, which knows the plug-in class. */
  static IACFUnknown* AAX_CALLBACK Create();

  /** The host's thread for parameter updates: sets the parameter and announces it with kHost. */
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

  /** Editor edits (user-interface thread): passed on to the host's automation. */
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;

  /** Audio thread. */
  void RenderAudio(AAX_SIPlugRenderInfo* ioRenderInfo) override;

  /** The plug-in object behind an effect-parameters interface, or null when it is not one of this module's
   *  live instances (the host hands the view whatever object it holds). */
  static IPlugAAX* FromEffectParameters(const AAX_IACFEffectParameters* effect);

  /** The host's container of the open editor, told of the editor's new sizes (user-interface thread). */
  void SetEditorContainer(AAX_IViewContainer* container) { mEditorContainer = container; }
  AAX_IViewContainer* GetEditorContainer() const { return mEditorContainer; }
  bool EditorResize(int width, int height) override;

protected:
  /** The host's user-interface thread, inside Initialize. */
  AAX_Result EffectInit() override;
  /** Audio thread allowed: the controller takes the new latency on any thread. */
  void OnHostLatencyChange(int samples) override;

private:
  bool IsHostParameter(int paramIdx) const;
  void ProcessSlice(AAX_SIPlugRenderInfo& info, int offset, int nFrames, int sideChainIdx);

  std::vector<std::string> mParamIDs;
  std::atomic<int> mMainInputs{1};
  std::atomic<int> mMainOutputs{1};
  IPlugProcessBuffers mBuffers;
  AAX_IViewContainer* mEditorContainer = nullptr;
};

} // namespace iplug
