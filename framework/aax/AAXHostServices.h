// Our AAX interface layer: what the host offers the module from start-up on, and failed-check reports.
#pragma once

#include "AAXBase.h"

#if defined(__FILE_NAME__)
#define AAX_SOURCE_FILE __FILE_NAME__
#else
#define AAX_SOURCE_FILE __FILE__
#endif

enum AAX_EAssertFlags : int32_t
{
  AAX_eAssertFlags_Default = 0,
  AAX_eAssertFlags_Log = 1,
};

enum AAX_ETracePriorityHost : int32_t
{
  AAX_eTracePriorityHost_Critical = 1,
  AAX_eTracePriorityHost_High = 2,
  AAX_eTracePriorityHost_Normal = 3,
};

inline constexpr acfIID IID_AAX_IHostServices = {
  0xe0df7d51, 0x1fd4, 0x4a31, {0xb0, 0x30, 0xcd, 0x21, 0x94, 0x59, 0x42, 0xdf}};

/** What the host offers the module from start-up on (ACFStartup): failed-check reports and its log. */
class AAX_IHostServices : public IACFUnknown
{
public:
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) = 0;
  virtual AAX_Result Trace(int32_t priority, const char* message) = 0;

protected:
  ~AAX_IHostServices() = default;
};

/** The module's access to the host services it received at start-up; calls without them are dropped. */
class AAX_CHostServices
{
public:
  /** Asks `host` for its services (null: forget them). Start-up and shut-down only. */
  static void Set(IACFUnknown* host);
  static AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags);
  static AAX_Result Trace(int32_t priority, const char* message);
};

/** Reports a failed check to the host and goes on. */
#define AAX_ASSERT(condition)                                                                                 \
  ((condition) ? static_cast<void>(0)                                                                         \
               : static_cast<void>(AAX_CHostServices::HandleAssertFailure(AAX_SOURCE_FILE, __LINE__, #condition, \
                                                                          AAX_eAssertFlags_Log)))
