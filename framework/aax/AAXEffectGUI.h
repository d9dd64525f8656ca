// Our AAX interface layer: the host's view container and the interfaces and base of an effect's GUI object.
#pragma once

#include "AAXBase.h"
#include "AAXResults.h"

class AAX_IACFEffectParameters;

inline constexpr acfIID IID_AAX_IACFEffectGUI = {
  0x3c8e5b7a, 0x62d4, 0x4f1b, {0xa9, 0x17, 0x5e, 0x0b, 0xd2, 0x44, 0x8c, 0x31}};
inline constexpr acfIID IID_AAX_IViewContainer = {
  0x9b41f0c2, 0x1e7d, 0x4a85, {0xb3, 0x6c, 0x02, 0xf9, 0x7a, 0xe8, 0x15, 0xd6}};

/** A view size in the host's points, the height first. */
struct AAX_Point
{
  float vert = 0.f;
  float horz = 0.f;
};

enum AAX_EViewContainer_Type : int32_t
{
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_UIView = 2,
  AAX_eViewContainer_Type_HWND = 3,
  // No AAX host runs on Linux: an X11 window ID as the native parent is this layer's own.
  AAX_eViewContainer_Type_X11 = 4,
};

/** The host's window that holds the editor, offered (IID_AAX_IViewContainer) by the object the host hands to
 *  AAX_IACFEffectGUI::SetViewContainer. */
class AAX_IViewContainer : public IACFUnknown
{
public:
  virtual int32_t GetType() = 0;
  /** The native parent of GetType()'s kind; null for AAX_eViewContainer_Type_NULL. */
  virtual void* GetPtr() = 0;
  /** The editor asks for a new size of its view. */
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;

protected:
  ~AAX_IViewContainer() = default;
};

/** The interface through which the host drives the object made by the create procedure with ID 1. Every call
 *  comes on the host's user-interface thread. */
class AAX_IACFEffectGUI : public IACFUnknown
{
public:
  /** `controller` offers the instance's effect parameters under IID_AAX_IACFEffectParameters. */
  virtual AAX_Result Initialize(IACFUnknown* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  /** The host's window for the editor; null takes it away. */
  virtual AAX_Result SetViewContainer(IACFUnknown* viewContainer) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  /** The host's periodic idle call. */
  virtual AAX_Result TimerWakeup() = 0;
  /** After the host has changed the parameter's value. */
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;

protected:
  ~AAX_IACFEffectGUI() = default;
};

/** AAX_IACFEffectGUI with its reference counting. */
class AAX_IEffectGUI : public AAX_IACFEffectGUI, public CACFUnknown
{
public:
  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override;
  acfUInt32 ACFMETHODCALLTYPE AddRef() override;
  acfUInt32 ACFMETHODCALLTYPE Release() override;
  ACFRESULT InternalQueryInterface(const acfIID& iid, void** ppOut) override;
};

/** The effect-GUI base: holds the instance's effect parameters from Initialize to Uninitialize and the host's
 *  view container while the host gives one, and tells the derived class when each comes and goes. */
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
  AAX_CEffectGUI() = default;
  /** Releases what it holds; a derived class has taken its view down in its own destructor. */
  ~AAX_CEffectGUI() override;

  AAX_Result Initialize(IACFUnknown* controller) override;
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(IACFUnknown* viewContainer) override;
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

protected:
  /** After Initialize has taken the effect parameters. */
  virtual void CreateViewContents() = 0;
  /** After SetViewContainer has taken a container. */
  virtual void CreateViewContainer() = 0;
  /** Before the container goes (another one, none, Uninitialize). */
  virtual void DeleteViewContainer() = 0;

  AAX_IACFEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  void ReleaseViewContainer();

  AAX_IACFEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
