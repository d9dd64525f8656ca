/*
 * Carries parameter changes into and out of one processing block. ParameterChanges makes a fixed
 * pool of queues up front, and addParameterData hands out the next unused one after resetting it
 * to the new ID. clear() frees every queue for reuse by dropping the used count. Each queue keeps
 * its points sorted by offset in storage reserved at construction, so a full queue refuses a point
 * rather than growing.
 */
#include "ParameterChanges.h"

#include <algorithm>

namespace vst3host
{
using namespace Steinberg;

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, vst::ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, vst::ParamValue value, int32& index)
{
  // Because the points stay sorted, lower_bound finds the first point at or after sampleOffset.
  // With offsets {0, 64, 128}, adding 100 lands at index 2, before 128, and adding 64 finds the
  // existing point.
  auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                             [](const Point& p, int32 offset) { return p.offset < offset; });
  if (it != mPoints.end() && it->offset == sampleOffset)
  {
    it->value = value;
    index = static_cast<int32>(it - mPoints.begin());
    return kResultOk;
  }
  // Inserting past the reserved capacity would make the vector reallocate, so the queue refuses
  // the point instead.
  if (mPoints.size() == mPoints.capacity())
    return kOutOfMemory;
  index = static_cast<int32>(it - mPoints.begin());
  mPoints.insert(it, {sampleOffset, value});
  return kResultOk;
}

ParameterChanges::ParameterChanges(int maxQueues, int pointsPerQueue)
{
  mQueues.reserve(static_cast<size_t>(maxQueues));
  for (int i = 0; i < maxQueues; ++i)
    mQueues.push_back(new ParamValueQueue(pointsPerQueue));
}

ParameterChanges::~ParameterChanges()
{
  for (ParamValueQueue* queue : mQueues)
    queue->release();
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  if (index < 0 || index >= mUsed)
    return nullptr;
  return mQueues[static_cast<size_t>(index)];
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const vst::ParamID& id, int32& index)
{
  for (int32 i = 0; i < mUsed; ++i)
  {
    if (mQueues[static_cast<size_t>(i)]->getParameterId() == id)
    {
      index = i;
      return mQueues[static_cast<size_t>(i)];
    }
  }
  // Every queue made in the constructor is in use, so a new ID gets nothing.
  if (mUsed >= static_cast<int32>(mQueues.size()))
    return nullptr;
  index = mUsed;
  ParamValueQueue* queue = mQueues[static_cast<size_t>(mUsed++)];
  queue->reset(id);
  return queue;
}

bool ParameterChanges::add(vst::ParamID id, int32 sampleOffset, vst::ParamValue value)
{
  int32 index = 0;
  vst::IParamValueQueue* queue = addParameterData(id, index);
  return queue && queue->addPoint(sampleOffset, value, index) == kResultOk;
}

} // namespace vst3host
