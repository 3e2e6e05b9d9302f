#pragma once
#include <memory>

class QvDbDatabase;
class QvDbFilerController;
class QvDxfLoadResolver;

// What a file of an older release (version, as DWG versions count) kept for newer ones
// comes back once its load has ended: with readers set, the round-trip readers of
// hatches, their boundary entities, dimensions and dimension styles run (loads that do not read them object by
// object as they go), and files of R14 and older get back the hatches that block
// references stood for. Objects a partial load left in the file are not read: the DWG
// loader gives them theirs as it reads them.
void readRoundTripDataAfterLoad(QvDbDatabase* database, int version, bool readers);
// The same with readers, as the last step of the loader's load.
std::unique_ptr<QvDxfLoadResolver> makeRoundTripResolver(const QvDbFilerController* loader);
