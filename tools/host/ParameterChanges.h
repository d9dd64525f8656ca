#pragma once

#include <vector>

#include "HostObject.h"

namespace vst3host
{
/** The changes of one parameter within one block. Storage is reserved up front so that filling a block's
 *  changes does not allocate. */
class ParamValueQueue final : public HostObject<vst::IParamValueQueue>
{
public:
  explicit ParamValueQueue(int capacity) { mPoints.reserve(static_cast<size_t>(capacity)); }

  vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         vst::ParamValue& value) override;
  /** Keeps the points in sample order; a second point at the same offset replaces the first. */
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, vst::ParamValue value,
                                         Steinberg::int32& index) override;

  void reset(vst::ParamID id)
  {
    mId = id;
    mPoints.clear();
  }

private:
  ~ParamValueQueue() override = default;

  struct Point
  {
    Steinberg::int32 offset;
    vst::ParamValue value;
  };

  vst::ParamID mId = vst::kNoParamId;
  std::vector<Point> mPoints;
};

class ParameterChanges final : public HostObject<vst::IParameterChanges>
{
public:
  ParameterChanges(int maxQueues, int pointsPerQueue);

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
  vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  /** The queue already holding `id`, else a new one; null once every reserved queue is taken. */
  vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id, Steinberg::int32& index) override;

  /** A point for `id`; false when the reserved storage is full. */
  bool add(vst::ParamID id, Steinberg::int32 sampleOffset, vst::ParamValue value);
  void clear() { mUsed = 0; }

private:
  ~ParameterChanges() override;

  std::vector<ParamValueQueue*> mQueues;
  Steinberg::int32 mUsed = 0;
};

} // namespace vst3host
