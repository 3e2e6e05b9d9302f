#pragma once
#include "database/drawing/QvDbDatabaseReactor.h"

// The database reactor that keeps layouts in step with the header variables they
// mirror. One static object serves every database; a new drawing registers it.
class QvDbLayoutUpdater : public QvDbDatabaseReactor
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int referenceCount() const override { return 1; }
};

QvDbLayoutUpdater* layoutUpdaterInstance();
