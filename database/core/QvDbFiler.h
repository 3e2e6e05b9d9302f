#pragma once
#include "runtime/QvRxClass.h"

class QvDbDatabase;
class QvDbFilerController;

// What a filer is for, as filerKind reports it.
enum QvDbFilerKind : int
{
  kFileFiler = 0,
  kCopyFiler = 1,
  kUndoFiler = 2,
  kIdXlateFiler = 4,
  kDeepCloneFiler = 6,
  kIdFiler = 7,
  kPurgeFiler = 8,
  kWblockCloneFiler = 9,
};

// DWG versions as filers report them.
enum QvDbDwgVersion : int
{
  // R10 and R11, the oldest forms the DXF writers know apart.
  kDwgAC1004 = 11,
  kDwgAC1005 = 12,
  kDwgAC1007 = 14,
  kDwgR12 = 16,
  kDwgAC1012 = 19,
  kDwgAC1013 = 20,
  kDwgR14 = 21,
  kDwgAC1500 = 22,
  kDwgR2000 = 23,
  kDwgR2004 = 25,
  kDwgAC701a = 26,
  kDwgR2007 = 27,
  kDwgUnknown = 32766,
};

// What every filer shares: its kind, and the database and file version of the load
// or save that its controller drives.
class QvDbFiler : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbFiler);

  // Throws 4 unless the filer keeps a status.
  virtual int statusCode() const;
  virtual void clearStatus();
  virtual int filerKind() const = 0;
  // The controller's database; null without a controller.
  virtual QvDbDatabase* database() const;
  // The controller's version; the newest (R2007, maintenance 1) without a controller.
  virtual int dwgVersion(int* maintenanceVersion = nullptr) const;
  // Throws 4 unless the filer keeps a controller.
  virtual void setController(QvDbFilerController* controller);
  virtual QvDbFilerController* controller() const { return nullptr; }
};
