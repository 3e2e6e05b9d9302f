#pragma once

class QvDbDatabase;

// What a file of an older release (version, as DWG versions count) kept for newer ones
// comes back once its load has ended, in one walk over the objects in memory: with
// readers set, the round-trip readers of hatches, their boundary entities and
// dimensions run (loads that do not read them object by object as they go), and files
// of R14 and older get back the hatches that block references stood for. Objects a
// partial load left in the file are not read: the DWG loader gives them theirs as it
// reads them.
void readRoundTripDataAfterLoad(QvDbDatabase* database, int version, bool readers);
