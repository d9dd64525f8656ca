#pragma once

#include <new>
#include <utility>

namespace iplug
{
/** Module-wide state that is never destroyed. Hosts may release views, instances and factories from their own
 *  exit handlers, after the module's static destructors have run, so what those objects reach must outlive
 *  static destruction. The object sits in static storage, not on the heap: an unloaded module leaves nothing
 *  behind as long as the object holds no heap memory of its own by then. Use it as a function-local static. */
template <typename T>
class NoDestructor
{
public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args)
  {
    new (mStorage) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(mStorage)); }
  T* operator->() { return &**this; }

private:
  alignas(T) unsigned char mStorage[sizeof(T)];
};

} // namespace iplug
