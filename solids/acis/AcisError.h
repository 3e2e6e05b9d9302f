#pragma once
#include "runtime/QvError.h"

namespace ACIS {

// Result codes of the ACIS model, carried by the toolkit's error type.
enum AcisResult : int
{
  kAcisNoObject = 8, // an object could not be made
  kAcisMalformed = 13, // malformed data: wrong token, bad count, unknown word
  kAcisUnsupported = 50, // a version or an operation the model does not handle
  kAcisInvalidArgument = 87, // e.g. an attribute that is attached already
  kAcisNoOperation = 120, // an operation the kind does not provide
  kAcisInconsistent = 1359, // an unresolved reference, a missing object
};

// Whether the code is one of the AcisResult values.
bool isAcisResult(int code);

// The messages that say where ACIS data fails.
enum AcisMessage : int
{
  kAcisRecordMessage = 482, // "%ls in record %d"
  kAcisNothingToDrawMessage = 483, // "The ACIS data holds no face or wire"
  kAcisAtByteMessage = 475, // "%ls (at byte %ls)"
};

// The error of the ACIS layer: a QvError whose code is an AcisResult.
class ABException : public QvError
{
public:
  explicit ABException(int code);
};

[[noreturn]] void fail(int code);

} // namespace ACIS
