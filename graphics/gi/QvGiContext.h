#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvDbDatabase;
class QvGiDrawable;
class QvGiTextStyle;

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
  // The object of the id as a drawable, with a reference; null when it cannot be had.
  virtual QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const;
  // What lineweight -3 (the default) stands for.
  virtual std::int32_t defaultLineweight() const { return 0; }
  // The style of text drawn without one of its own.
  virtual void fillDefaultTextStyle(QvGiTextStyle& style) const;
};
