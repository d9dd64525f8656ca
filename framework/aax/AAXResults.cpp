/*
 * Turns a failed AAX result code into a thrown ResultError whose message names the call and the
 * code; success returns quietly.
 */
#include "AAXResults.h"

namespace AAX
{
namespace Exception
{
ResultError::ResultError(AAX_Result result, const char* function)
: mResult(result), mWhat(std::string(function ? function : "AAX call") + " failed with " + std::to_string(result))
{
}
} // namespace Exception
} // namespace AAX

void AAX_CheckResult(AAX_Result result, const char* function)
{
  if (result != AAX_SUCCESS)
    throw AAX::Exception::ResultError(result, function);
}
