#pragma once

class QvDbDatabase;

// Brings a database read in an older version (a DXF drawing, flag 1, or a DWG drawing
// of R12 and older, flag 0) to the current version 27, maintenance version 1: what the
// older release kept aside is taken back (QvDbDatabaseImpl::convertUp) while the
// conversion meter runs. A database already at 27 is left exactly as it is. The meter
// stops and the host's meter goes back however the conversion ends.
void convertDatabaseVersion(QvDbDatabase* database, int flag);
// True while the database is being converted: objects that would recompute themselves
// from what they read wait until it ends.
bool databaseStateFlag(const QvDbDatabase* database);
