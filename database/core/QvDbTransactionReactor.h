#pragma once
#include "runtime/QvRxClass.h"

class QvDbDatabase;

// A listener of a database's transactions, supplied by the database's clients. The
// database holds no reference on it. Every event does nothing in the base.
class QvDbTransactionReactor : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbTransactionReactor);

  virtual void beforeStart(QvDbDatabase* database) {}
  virtual void afterStart(QvDbDatabase* database) {}
  virtual void beforeEnd(QvDbDatabase* database) {}
  virtual void afterEnd(QvDbDatabase* database) {}
  virtual void beforeAbort(QvDbDatabase* database) {}
  virtual void afterAbort(QvDbDatabase* database) {}
  // The outermost transaction is ending; told between beforeEnd and its work.
  virtual void outermostEnding(QvDbDatabase* database) {}
};
