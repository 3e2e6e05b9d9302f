#pragma once
#include "runtime/QvRxClass.h"

class QvDbDatabase;

// The drawing context that a vectorizer draws for: the database drawn and the
// questions the drawing asks of its surroundings.
class QvGiContext : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiContext);

  // The database drawn; null when none.
  virtual QvDbDatabase* database() const { return nullptr; }
  // True when the drawing under way should stop.
  virtual bool isAborted() const { return false; }
  // True while the output is made for plotting.
  virtual bool isPlotGeneration() const { return false; }
};
