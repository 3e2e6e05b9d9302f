#pragma once
#include "fileio/dwg/QvDbRecover.h"
#include "fileio/dwg/QvDwgR18FileLoader.h"

#include <unordered_map>

// The recovering loader of 2004-format drawings: the paged structure is read as the
// normal loader reads it (damage there fails the read with its result code), but a data
// page whose checksum fails is read all the same and one whose data cannot be read
// leaves its part of the section zero, each reported; every object record is then read
// under guard. A record whose size runs past the objects' data is read shrunk to what
// is there ("Resize"); one that cannot be read is reported "invalid data" and "Removed",
// named by the object made for it, which stays erased under its id, or, when none was
// made (its check value, handle or class failed), by the class of its type and the handle
// of its id, which is left without object.
// A page the container mended (2007) is reported "Mended from parity". A check value of
// the header, classes or object map that fails is reported and the section read all
// the same.
class QvDwgR18FileRecover : public QvDwgR18FileLoader, public QvDbRecover
{
  QV_DECLARE_MEMBERS(QvDwgR18FileRecover);

  void setAuditInfo(QvDbAuditInfo* info) override;
  void attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter) override;
  QvSmartPtr<QvDbObject> loadObjectAt(std::uint64_t offset) override;
  void finish() override;
  // Space blocks lost are made again and take back their entities before the load
  // completes.
  void completeLoad() override;
  bool readsOnDemand() const override { return false; }
  bool supportsPartialLoading() const override { return false; }
  // The count of errors found.
  void endRecover() override;

protected:
  bool dropsHalfReadObjects() const override { return true; }
  void discardFailedObject(QvDbObject* object, const QvDbObjectId& id) override;
  bool readsDamagedPages() const override { return true; }
  void noteDamagedPages(const std::vector<QvDwgPagedContainer::DamagedPage>& pages) override;
  // Reported, and the section read all the same.
  void sectionCheckFailed(int section) override;
  std::vector<std::uint8_t> readObjectRecord(std::uint64_t offset) override;
  // Record reads report what they find: they stay on the loading thread.
  std::span<const std::uint8_t> recordArea() override { return {}; }

private:
  // The audit text of the object the record at the offset stood for, from its type and
  // the handle of the id that lost it.
  QvString failedRecordText(std::uint64_t offset, const QvDbObjectId& lost) const;
  // The ids of each record address: a damaged map may name one record for several.
  std::unordered_multimap<std::uint64_t, QvDbObjectId> m_idsOfOffset;
  // The audit text of the object made for the record whose reading failed; empty when
  // none was made.
  QvString m_failedObject;
};
