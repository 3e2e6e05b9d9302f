#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"

#include <cstdint>

class QvDbIdBuffer;

class QvDbIdBufferImpl : public QvDbObjectImpl
{
public:
  // In order; null ids and duplicates are kept in memory.
  QvArray<QvDbObjectId> ids;
  // Filed in DWG ahead of the ids and kept as read.
  std::uint8_t leadingByte = 0;
};

// Walks the ids of one buffer, reading its array on every call, so removals through any
// walk over the buffer show at once.
class QvDbIdBufferIterator : public QvRxObject
{
public:
  explicit QvDbIdBufferIterator(const QvDbIdBuffer* buffer = nullptr);

  void start() { m_position = 0; }
  bool done() const;
  void step() { ++m_position; }
  // eInvalidIndex past the end.
  QvDbObjectId objectId() const;
  // From the start to the first equal id; false, and done, when there is none.
  bool seek(const QvDbObjectId& id);
  // Removes the current id (the buffer open for write); the next one takes its place.
  void removeCurrent();

private:
  QvSmartPtr<QvDbIdBuffer> m_buffer;
  std::uint32_t m_position = 0;
};

// A list of object ids ("IDBUFFER"): the entities of a block on one layer, for a layer
// index.
class QvDbIdBuffer : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbIdBuffer);
  QV_DECLARE_DB_FACTORY(QvDbIdBuffer);

  QvSmartPtr<QvDbIdBufferIterator> makeIterator() const;
  std::int32_t idCount() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbIdBufferImpl* bufferImpl() const { return static_cast<QvDbIdBufferImpl*>(objectImpl()); }

protected:
  explicit QvDbIdBuffer(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// The references of a file's id list: a DWG file gives the count after the references
// (it lies in the data stream, which is read first), other filers before them. Reading a
// file drops null references and reserves room in steps, so that a damaged count makes
// no huge allocation; writing one leaves out null and erased ids.
void readIdList(QvDbDwgFiler* filer, QvArray<QvDbObjectId>& ids, QvDbObjectId (QvDbDwgFiler::*read)());
void writeIdList(QvDbDwgFiler* filer, const QvArray<QvDbObjectId>& ids,
                 void (QvDbDwgFiler::*write)(const QvDbObjectId&));
