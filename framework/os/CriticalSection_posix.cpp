/*
 * Builds a std::mutex in place inside the CriticalSection's fixed 64-byte storage; the
 * static_assert stops the build if the mutex would not fit or align there.
 */
#include "CriticalSection.h"

#include <mutex>
#include <new>

namespace iplug
{
static_assert(sizeof(std::mutex) <= 64 && alignof(std::mutex) <= 16);

CriticalSection::CriticalSection() { new (mStorage) std::mutex(); }
CriticalSection::~CriticalSection() { std::launder(reinterpret_cast<std::mutex*>(mStorage))->~mutex(); }
void CriticalSection::Enter() { std::launder(reinterpret_cast<std::mutex*>(mStorage))->lock(); }
void CriticalSection::Leave() { std::launder(reinterpret_cast<std::mutex*>(mStorage))->unlock(); }

} // namespace iplug
