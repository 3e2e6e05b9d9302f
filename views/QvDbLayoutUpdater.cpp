#include "views/QvDbLayoutUpdater.h"

QvDbLayoutUpdater* layoutUpdaterInstance()
{
  static QvDbLayoutUpdater updater;
  return &updater;
}
