#pragma once
#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <span>

// How each area of the database layer (tables, entities, objects, views) hands the
// database module its classes, so that the module names no class header of an area.

// A row of the class table: a class of fixed DWG object type, whose descriptor is the
// class map entry of its type number.
struct QvDbClassTableRow
{
  int typeNumber;
  const char16_t* className;
  const char16_t* dxfName;
  const char16_t* applicationName;
  QvRxClass* const* parent;
  QvRxClass** descriptor;
  QvPseudoConstructor constructor;
  int dwgVersion;
  int maintenanceVersion;
  std::uint32_t proxyFlags;
};

// An area's classes: its rows of the class table (parents before their children; the
// module registers them with the table), and the rows of its other classes, registered
// in their order after the table and unregistered in the reverse order.
struct QvDbAreaClasses
{
  std::span<const QvDbClassTableRow> fixedTypeRows;
  std::span<const QvRxClassRow* const> otherClasses;
};

inline constexpr const char16_t* kApp2000 = kStandardClassApplicationName;
inline constexpr const char16_t* kQuotedApp = kStandardRecordApplicationName;
inline constexpr const char16_t* kObjectDbx = qvpending::kObjectDbxApplication;

// A row of a class whose class block is built: it is made through its factory.
#define QV_ROW(number, Class, name, dxf, app, Parent, version, maintenance, flags)          \
  {number, name, dxf, app, Parent::descriptorVariable(), Class::descriptorVariable(),        \
   &Class::createInstance, version, maintenance, flags}
// A row of a class not built yet: its descriptor makes nothing.
#define QV_PENDING_ROW(number, Name, dxf, app, Parent, version, maintenance, flags)         \
  {number, u"" #Name, dxf, app, Parent::descriptorVariable(),                                \
   qvpending::Name::descriptorVariable(), nullptr, version, maintenance, flags}
