#pragma once

#include <string>
#include <utility>

#include "VST3Base.h"

namespace vst3host
{
/** One counted reference to a VST3 object, released when the holder goes. */
template <typename T>
class Ref
{
public:
  Ref() = default;
  /** Takes over a reference the caller already holds (as createInstance and queryInterface hand them out). */
  static Ref adopt(T* object)
  {
    Ref ref;
    ref.mObject = object;
    return ref;
  }
  /** Adds a reference of its own. */
  static Ref share(T* object)
  {
    if (object)
      object->addRef();
    return adopt(object);
  }

  Ref(const Ref& other) : mObject(other.mObject)
  {
    if (mObject)
      mObject->addRef();
  }
  Ref(Ref&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  Ref& operator=(Ref other) noexcept
  {
    std::swap(mObject, other.mObject);
    return *this;
  }
  ~Ref() { reset(); }

  void reset()
  {
    if (T* object = std::exchange(mObject, nullptr))
      object->release();
  }

  T* get() const { return mObject; }
  T* operator->() const { return mObject; }
  explicit operator bool() const { return mObject != nullptr; }

private:
  T* mObject = nullptr;
};

/** Asks `object` for interface I; an empty Ref when it has none. */
template <typename I, typename T>
Ref<I> queryInterface(T* object)
{
  if (!object)
    return {};
  void* result = nullptr;
  if (object->queryInterface(I::iid.data, &result) != Steinberg::kResultOk || !result)
    return {};
  return Ref<I>::adopt(static_cast<I*>(result));
}

/** A zero-terminated UTF-16 field of at most `capacity` units, as UTF-8. */
std::string toUtf8(const Steinberg::char16* text, int capacity);
/** UTF-8 into a UTF-16 field of `capacity` units, always terminated; what does not fit is cut. */
void toUtf16(const std::string& text, Steinberg::char16* field, int capacity);
/** A fixed 8-bit field that need not be terminated. */
std::string fieldText(const char* field, int capacity);
/** A class or interface identifier as the 32 hexadecimal digits of its bytes. */
std::string uidText(const Steinberg::TUID uid);

} // namespace vst3host
