// Our AAX interface layer: the result codes of AAX and ACF calls, and the exception of a failed SDK call.
#pragma once

#include <exception>
#include <string>

#include "AAXBase.h"

enum AAX_EError : AAX_Result
{
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
};

constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_FALSE = 1;
constexpr ACFRESULT ACF_E_NOTIMPL = static_cast<ACFRESULT>(0x80004001u);
constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
constexpr ACFRESULT ACF_E_POINTER = static_cast<ACFRESULT>(0x80004003u);
constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

namespace AAX
{
namespace Exception
{
/** A failed SDK call while the module describes itself. */
class ResultError : public std::exception
{
public:
  ResultError(AAX_Result result, const char* function);
  const char* what() const noexcept override { return mWhat.c_str(); }
  AAX_Result Result() const { return mResult; }

private:
  AAX_Result mResult;
  std::string mWhat;
};
} // namespace Exception
} // namespace AAX

/** Raises AAX::Exception::ResultError for a failed call. Description time only, never on the audio thread. */
void AAX_CheckResult(AAX_Result result, const char* function);
