#pragma once

// Result codes carried by QvError. The numbers are those of the message table in
// services/, which gives each its text.
enum QvResult : int
{
  eOk = 0,
  eNotApplicable = 4,
  eInvalidInput = 5,
  eOutOfMemory = 7,
  eKeyNotFound = 17,
  eDuplicateKey = 18,
  eInvalidIndex = 19,
  eInvalidExtents = 22,
  eInvalidKey = 24,
  eEndOfFile = 29,
  eFileNotFound = 35,
  eNotOpenForWrite = 38,
  eNotThatKindOfClass = 39,
  eInvalidResBuf = 42,
  eGeneralModelingFailure = 79,
  eOutOfRange = 80,
  eDegenerateGeometry = 82,
  eInvalidAxis = 83,
  eNotInitializedYet = 114,
  eNotImplemented = 124,
  eExtendedError = 141,
};
