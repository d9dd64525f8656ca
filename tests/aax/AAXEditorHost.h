#pragma once

// The host's side of the editor's AAX view: the controller that offers the instance's effect parameters, the
// view container with its native parent, and an automation delegate that notes every request in one sequence.

#include <string>
#include <vector>

#include "AAXTestHost.h"

namespace aaxtest
{
/** What the host passes to the view's Initialize: it answers for the instance's effect parameters with a
 *  reference of the effect's own. */
class ViewController final : public IACFUnknown
{
public:
  explicit ViewController(IACFUnknown* effect) : mEffect(effect) {}

  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override
  {
    if (!ppOut)
      return ACF_E_POINTER;
    *ppOut = nullptr;
    if (iid == IID_AAX_IACFEffectParameters && mEffect)
      return mEffect->QueryInterface(iid, ppOut);
    if (iid != IID_IACFUnknown)
      return ACF_E_NOINTERFACE;
    *ppOut = this;
    AddRef();
    return ACF_OK;
  }
  acfUInt32 ACFMETHODCALLTYPE AddRef() override { return static_cast<acfUInt32>(++refs); }
  acfUInt32 ACFMETHODCALLTYPE Release() override { return static_cast<acfUInt32>(--refs); }

  int refs = 0;

private:
  IACFUnknown* mEffect;
};

/** The host's window for the view: its kind, its native pointer and the sizes the view asked for. */
class ViewContainer final : public Counted<AAX_IViewContainer>
{
public:
  ViewContainer(int32_t t = AAX_eViewContainer_Type_NULL, void* p = nullptr) : type(t), ptr(p) {}

  int32_t GetType() override { return type; }
  void* GetPtr() override { return ptr; }
  AAX_Result SetViewSize(AAX_Point& size) override
  {
    sizes.emplace_back(static_cast<int>(size.horz), static_cast<int>(size.vert));
    return AAX_SUCCESS;
  }

  int32_t type;
  void* ptr;
  std::vector<std::pair<int, int>> sizes;

protected:
  void* Offer(const acfIID& iid) override
  {
    return iid == IID_IACFUnknown || iid == IID_AAX_IViewContainer ? static_cast<AAX_IViewContainer*>(this) : nullptr;
  }
};

/** Touch, set and release requests in the order they came: "touch 3", "set 3", "release 3". */
class SequenceAutomation final : public AAX_IAutomationDelegate
{
public:
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override
  {
    log.push_back(std::string("set ") + id);
    values.push_back(value);
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID id) override
  {
    log.push_back(std::string("touch ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override
  {
    log.push_back(std::string("release ") + id);
    return AAX_SUCCESS;
  }

  /** The log with each run of "set" requests for one parameter folded into one entry. */
  std::vector<std::string> Folded() const
  {
    std::vector<std::string> folded;
    for (const std::string& entry : log)
    {
      if (folded.empty() || entry != folded.back() || entry.rfind("set ", 0) != 0)
        folded.push_back(entry);
    }
    return folded;
  }

  std::vector<std::string> log;
  std::vector<double> values;
};

/** A view object from procedure 1 as the host holds it: one reference, through its GUI interface. */
inline AAX_IACFEffectGUI* QueryGUI(IACFUnknown* unknown)
{
  if (!unknown)
    return nullptr;
  void* gui = nullptr;
  const ACFRESULT result = unknown->QueryInterface(IID_AAX_IACFEffectGUI, &gui);
  unknown->Release();
  return result == ACF_OK ? static_cast<AAX_IACFEffectGUI*>(gui) : nullptr;
}

} // namespace aaxtest
