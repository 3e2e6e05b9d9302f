#pragma once
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;

// How many objects of one class a drawing holds.
struct QvDbClassCount
{
  QvRxClass* objectClass = nullptr;
  std::uint32_t count = 0;
};

// The objects of the drawing that are not erased, counted by class (a stand-in counts as
// the class it stands for, and so does a proxy of an object stored under its own class), in the order of the class names. Objects still in the file
// of a partially loaded drawing are read.
std::vector<QvDbClassCount> objectCountsByClass(QvDbDatabase* database);
