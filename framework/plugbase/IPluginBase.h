#pragma once

#include <string>

#include "Config.h"
#include "IByteChunk.h"
#include "IGEditorDelegate.h"

namespace iplug
{
/** The plug-in base: identity from the configuration record, and the state of the parameter values. */
class IPluginBase : public igraphics::IGEditorDelegate
{
public:
  explicit IPluginBase(const Config& config);
  ~IPluginBase() override;

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  const char* GetChannelIOStr() const { return mChannelIOStr.c_str(); }
  int32_t GetUniqueID() const { return mUniqueID; }
  int32_t GetMfrID() const { return mMfrID; }
  /** The packed version, or its decimal form (1.2.3 -> 10203). */
  int GetPluginVersion(bool decimal) const;
  std::string GetPluginVersionStr() const;
  int GetPluginType() const { return mPlugType; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  bool DoesMPE() const { return mDoesMPE; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }
  /** The configuration's editor size limits. */
  bool GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const override;

  int NPresets() const { return mNPresets; }
  const char* GetPresetName(int idx) const { return idx >= 0 && idx < mNPresets ? "empty" : ""; }

  /** The host application's name as the glue learnt it (empty when unknown). */
  void SetHost(const char* hostName, int version);
  const char* GetHostName() const { return mHostName.c_str(); }
  int GetHostVersion() const { return mHostVersion; }
  /** Case-insensitive search in the host's name. */
  bool HostNameContains(const char* text) const;

  /** The title under which hosts list a parameter: its name. A plug-in overrides it for parameters that carry no
   *  name of their own but must not appear untitled in a host's lists. */
  virtual const char* GetParamTitle(int paramIdx) const;

  /** The plug-in's state; the defaults hold only the parameter values. */
  virtual bool SerializeState(IByteChunk& chunk) const;
  virtual int UnserializeState(const IByteChunk& chunk, int startPos);

  /** Appends every parameter's value as a float64, in index order. */
  bool SerializeParams(IByteChunk& chunk) const;
  /** Reads the values written by SerializeParams, then announces every parameter with kPresetRecall.
   *  Returns the position after the last value read, or -1 when the data ran short. */
  int UnserializeParams(const IByteChunk& chunk, int startPos);

private:
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mBundleID;
  std::string mChannelIOStr;
  std::string mHostName;
  int mHostVersion = 0;
  int32_t mUniqueID;
  int32_t mMfrID;
  int32_t mVersion;
  int mPlugType;
  int mNPresets;
  bool mDoesMIDIIn;
  bool mDoesMIDIOut;
  bool mDoesMPE;
  bool mStateChunks;
  bool mHasUI;
  bool mHostResize;
  int mEditorWidth;
  int mEditorHeight;
  int mMinWidth;
  int mMaxWidth;
  int mMinHeight;
  int mMaxHeight;
};

} // namespace iplug
