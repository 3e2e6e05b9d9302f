#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvResBuf.h"

class QvDbVbaProjectImpl : public QvDbObjectImpl
{
public:
  QvBinaryData projectData;
};

// The drawing's embedded VBA project ("VBA_PROJECT"): its bytes, kept as they came and
// interpreted by nothing.
class QvDbVbaProject : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbVbaProject);
  QV_DECLARE_DB_FACTORY(QvDbVbaProject);

  QvBinaryData projectData() const;
  void setProjectData(const QvBinaryData& bytes);

  // The byte count, then the bytes; files of the 2004 format and later keep the bytes in
  // a section of their own, so their records carry the count alone and the loader hands
  // over the section (as many bytes as counted, at most what it holds). A count beyond
  // the record fails the read without allocating it.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The bytes as binary chunks (310) after their count (90); releases before 2000 write
  // nothing at all.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxf(QvDbDxfFiler* filer) const override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbVbaProjectImpl* vbaImpl() const { return static_cast<QvDbVbaProjectImpl*>(objectImpl()); }

protected:
  explicit QvDbVbaProject(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// The record of an external database link ("OBJECT_PTR"): only its object part, kept
// and filed back.
class CAseDLPNTableRecord : public QvDbObject
{
  QV_DECLARE_MEMBERS(CAseDLPNTableRecord);
  QV_DECLARE_DB_FACTORY(CAseDLPNTableRecord);

protected:
  explicit CAseDLPNTableRecord(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// A long transaction ("DUMMY"): only its object part, kept and filed back.
class QvDbLongTransaction : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbLongTransaction);
  QV_DECLARE_DB_FACTORY(QvDbLongTransaction);

protected:
  explicit QvDbLongTransaction(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
