#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <cstdint>
#include <memory>

// GDI objects of the stand-in live in one process-wide table and travel as 32-bit
// ids, as window and device-context handles do in device properties. Id 0 is never
// handed out; a deleted id is not reused before the counter comes round again.
class WinGdiObject
{
public:
  virtual ~WinGdiObject() = default;

  // Stock objects stay in the table for the life of the process; DeleteObject leaves them.
  bool stock = false;
};

// Enters the object into the table; 0 when the table is full.
HGDIOBJ insertGdiObject(std::shared_ptr<WinGdiObject> object);

// The object of a handle, or null for an unknown handle.
std::shared_ptr<WinGdiObject> findGdiObject(HGDIOBJ handle);

// The same, with the count of objects the table has let go so far, read with it: a
// handle found then names the same object as long as that count has not moved.
std::shared_ptr<WinGdiObject> findGdiObject(HGDIOBJ handle, std::uint64_t& removals);
std::uint64_t gdiObjectRemovals();

template <class T>
std::shared_ptr<T> findGdiObjectAs(HGDIOBJ handle)
{
  return std::dynamic_pointer_cast<T>(findGdiObject(handle));
}
