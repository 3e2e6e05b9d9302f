#pragma once
#include "runtime/QvEdCommand.h"

class QvDbDatabase;

// The context of a command that works on a drawing, supplied by the host that runs it.
class QvDbCommandContext : public QvEdCommandContext
{
  QV_DECLARE_MEMBERS(QvDbCommandContext);

  virtual QvSmartPtr<QvDbDatabase> database() const = 0;
};
