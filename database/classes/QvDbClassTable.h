#pragma once
#include "runtime/QvRxClass.h"

// The 78 classes of fixed DWG object type, registered from the rows the database
// folders and each area hand the module (QvDbAreaClasses) into the entries of the
// database module's class map when the module starts, removed when it stops.

// The number of a drawing's first class of its own (the classes section's first entry);
// the fixed types lie below it.
inline constexpr int kFirstClassNumber = 500;

// Fills the class map entries of the rows in table order, each with its parent's
// descriptor as it is at that moment, points every row's descriptor variable at its
// entry and puts the entry into the class dictionary (replacing what is there under
// the name). Nothing is checked: registering twice gives the same contents as once.
void registerClassTable();
// Takes the rows' names out of the class dictionary in table order and clears their
// variables; the entries keep their fields. Rows whose variable is clear are passed.
void unregisterClassTable();

// Registers the areas' other classes, area by area in the order each lists them;
// stopAreaClasses unregisters them, the areas and their lists in reverse order.
void startAreaClasses();
void stopAreaClasses();

// The register routine of one class of the table, by its type number: registers it as
// the table does; eExtendedError when the class is registered, eNotInitializedYet while
// no database module exists.
void registerClassTableRow(int typeNumber);
// Its unregister routine: eNotInitializedYet when the class is not registered.
void unregisterClassTableRow(int typeNumber);

// Implements QV_DECLARE_MEMBERS for a class of the table: its descriptor is the class
// map entry of its type number, and the table holds its filing data.
#define QV_DEFINE_TABLE_CLASS_MEMBERS(ClassName, ParentName, TypeNumber)                 \
  QV_DEFINE_CLASS_MEMBERS(ClassName, ParentName)                                         \
  void ClassName::registerClass() { registerClassTableRow(TypeNumber); }                 \
  void ClassName::unregisterClass() { unregisterClassTableRow(TypeNumber); }
