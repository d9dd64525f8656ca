#include "CriticalSection.h"

#include <new>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace iplug
{
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection) && alignof(CRITICAL_SECTION) <= 16);

namespace
{
CRITICAL_SECTION* Section(unsigned char* storage) { return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage)); }
} // namespace

// A function-local static of this type is constructed on first use under the thread-safe one-time
// initialisation, and its destructor registered only then: a module that never used it deletes nothing.
CriticalSection::CriticalSection() { InitializeCriticalSection(new (mStorage) CRITICAL_SECTION); }
CriticalSection::~CriticalSection() { DeleteCriticalSection(Section(mStorage)); }
void CriticalSection::Enter() { EnterCriticalSection(Section(mStorage)); }
void CriticalSection::Leave() { LeaveCriticalSection(Section(mStorage)); }

} // namespace iplug
