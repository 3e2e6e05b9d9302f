#pragma once
#include "database/core/QvDbEntity.h"

class QvDbBlockTableRecord;

class QvDbBlockBeginImpl : public QvDbEntityImpl
{
};

// Opens a block's entity list in files and carries the block's header there: name,
// flags, base point, external-reference path and description, all kept by its block
// record, which owns it.
class QvDbBlockBegin : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbBlockBegin);
  QV_DECLARE_DB_FACTORY(QvDbBlockBegin);

  // A file carries the block's name: an anonymous name read back numbers the block
  // record (a record that is not anonymous is renamed, with a warning).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The block record is found by name, or made (and reported) when the table lacks it,
  // and takes the header values read.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // An R12 file has no block records: one is made for each block read, and a block whose
  // name is taken is erased (eWasErased).
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbBlockBegin(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvSmartPtr<QvDbBlockTableRecord> ownerRecord(int mode) const;
};
