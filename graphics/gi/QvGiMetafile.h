#pragma once
#include "runtime/QvRxClass.h"

#include <cstdint>

// Recorded geometry that can be played back; as a primitive, the bytes of a Windows
// metafile (enhanced or old-style) that a device plays into its placement.
class QvGiMetafile : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiMetafile);

  virtual std::uint32_t metafileSize() const { return 0; }
  // The bytes in memory, or null when they must be copied out.
  virtual const std::uint8_t* metafileData() const { return nullptr; }
  // Fills metafileSize bytes.
  virtual void copyMetafileData(std::uint8_t*) const {}
};
