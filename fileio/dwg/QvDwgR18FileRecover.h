#pragma once
#include "fileio/dwg/QvDbRecover.h"
#include "fileio/dwg/QvDwgR18FileLoader.h"

#include <unordered_map>

// The recovering loader of 2004-format drawings: the paged structure is read as the
// normal loader reads it (damage there fails the read with its result code); every
// object record is read under guard, and one that cannot be read (its size, check
// value, handle, class or fields) is reported "invalid data" and "Removed", its id
// left erased without object.
class QvDwgR18FileRecover : public QvDwgR18FileLoader, public QvDbRecover
{
  QV_DECLARE_MEMBERS(QvDwgR18FileRecover);

  void setAuditInfo(QvDbAuditInfo* info) override;
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override;
  void finish() override;
  bool readsOnDemand() const override { return false; }
  bool supportsPartialLoading() const override { return false; }
  // The count of errors found.
  void endRecover() override;

protected:
  bool dropsHalfReadObjects() const override { return true; }

private:
  std::unordered_map<std::uint64_t, QvDbObjectId> m_idOfOffset;
};
