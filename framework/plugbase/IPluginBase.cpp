/*
 * Copies the configuration record into the plug-in's identity fields, decodes the packed version
 * and keeps the host's name for lookups. Parameter state is a flat run of float64 values in index
 * order, written by SerializeParams and read back by UnserializeParams. The virtual state methods
 * default to those two routines, so a plug-in that overrides them can put its own data around the
 * same layout.
 */
#include "IPluginBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace iplug
{
IPluginBase::IPluginBase(const Config& config)
: IGEditorDelegate(config.nParams)
, mPluginName(config.pluginName)
, mProductName(config.productName)
, mMfrName(config.mfrName)
, mBundleID(config.bundleID)
, mChannelIOStr(config.channelIOStr)
, mUniqueID(config.uniqueID)
, mMfrID(config.mfrID)
, mVersion(config.vendorVersion)
, mPlugType(config.plugType)
, mNPresets(std::max(config.nPresets, 1))
, mDoesMIDIIn(config.plugDoesMidiIn)
, mDoesMIDIOut(config.plugDoesMidiOut)
, mDoesMPE(config.plugDoesMPE)
, mStateChunks(config.plugDoesChunks)
, mHasUI(config.plugHasUI)
, mHostResize(config.plugHostResize)
, mEditorWidth(config.plugWidth)
, mEditorHeight(config.plugHeight)
, mMinWidth(config.plugMinWidth)
, mMaxWidth(config.plugMaxWidth)
, mMinHeight(config.plugMinHeight)
, mMaxHeight(config.plugMaxHeight)
{
}

IPluginBase::~IPluginBase() = default;

bool IPluginBase::GetEditorSizeLimits(int& minWidth, int& maxWidth, int& minHeight, int& maxHeight) const
{
  minWidth = mMinWidth;
  maxWidth = mMaxWidth;
  minHeight = mMinHeight;
  maxHeight = mMaxHeight;
  return true;
}

int IPluginBase::GetPluginVersion(bool decimal) const
{
  if (!decimal)
    return mVersion;
  // The packed layout holds major in the high 16 bits and minor and bugfix in one byte each; for
  // example, 0x00010203 gives 1, 2 and 3, and the decimal form 10203.
  const int major = (mVersion >> 16) & 0xFFFF;
  const int minor = (mVersion >> 8) & 0xFF;
  const int bugfix = mVersion & 0xFF;
  return major * 10000 + minor * 100 + bugfix;
}

std::string IPluginBase::GetPluginVersionStr() const
{
  return std::to_string((mVersion >> 16) & 0xFFFF) + "." + std::to_string((mVersion >> 8) & 0xFF) + "." +
         std::to_string(mVersion & 0xFF);
}

void IPluginBase::SetHost(const char* hostName, int version)
{
  // A null name is stored as empty, so GetHostName always returns a valid string.
  mHostName = hostName ? hostName : "";
  mHostVersion = version;
}

bool IPluginBase::HostNameContains(const char* text) const
{
  if (!text)
    return false;
  // Each byte goes to tolower through unsigned char, so bytes above 127 are not passed as negative
  // values. For example, a host named "My Host" contains "HOST". An empty text is found at
  // position 0, so it matches any host.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  return lower(mHostName).find(lower(text)) != std::string::npos;
}

const char* IPluginBase::GetParamTitle(int paramIdx) const
{
  const IParam* param = GetParam(paramIdx);
  return param ? param->GetName() : "";
}

bool IPluginBase::SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }

int IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const double v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // The loop stops at the first failed read, when pos drops below zero; parameters after that
  // point keep their current values.
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    IParam* param = GetParam(i);
    double v = 0.0;
    pos = chunk.Get(&v, pos);
    // A value that is not a finite number (a damaged state) would not be a value of the parameter at all.
    if (std::isfinite(v))
      param->Set(v);
    else
      param->SetToDefault();
  }
  // The notice is sent even when reading stopped early, so listeners re-read every parameter.
  OnParamReset(kPresetRecall);
  return pos;
}

} // namespace iplug
