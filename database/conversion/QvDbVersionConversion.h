#pragma once
#include <cstdint>

class QvDbDatabase;
class QvDbObject;

// The id-stub flag of an external-reference block on which a record with a name too
// long for an older release depends; set only while a conversion down runs.
inline constexpr std::uint32_t kStubLongXrefName = 0x10;

// Brings a database read in an older version (a DXF drawing, flag 1, or a DWG drawing
// of R12 and older, flag 0) to the current version 27, maintenance version 1: what the
// older release kept aside is taken back (QvDbDatabaseImpl::convertUp) while the
// conversion meter runs. A database already at 27 is left exactly as it is. The meter
// stops and the host's meter goes back however the conversion ends.
void convertDatabaseVersion(QvDbDatabase* database, int flag);
// Converts the database to the target version (16 to 27). An older target is reached
// from the current form (converted up first when the drawing was read older): what the
// older release cannot hold goes into the round-trip stores, or is dropped when the host
// keeps no round-trip data, every object of the named objects and the nine tables runs
// its hook for the release, and the classes it expects are entered. The meter stops,
// and the marks of external-reference blocks go, however the conversion ends.
void convertDatabaseVersion(QvDbDatabase* database, int targetVersion, int flag);
// True while the database is being converted: objects that would recompute themselves
// from what they read wait until it ends.
bool databaseStateFlag(const QvDbDatabase* database);
// True while an object that recomputes from what it watches lets a change pass: the
// watcher's database is saving or being converted, or the change is an undo.
bool watcherIgnoresChange(const QvDbDatabase* database, const QvDbObject* changed);
