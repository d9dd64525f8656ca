#pragma once

namespace iplug
{
/** A lock of the operating system's own kind (a critical section on Windows, a mutex elsewhere). */
class CriticalSection
{
public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  void Leave();

private:
  alignas(16) unsigned char mStorage[64];
};

/** Holds a CriticalSection for its scope: left on every way out. */
class CriticalSectionGuard
{
public:
  explicit CriticalSectionGuard(CriticalSection& cs) : mCS(cs) { mCS.Enter(); }
  ~CriticalSectionGuard() { mCS.Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
  CriticalSection& mCS;
};

} // namespace iplug
