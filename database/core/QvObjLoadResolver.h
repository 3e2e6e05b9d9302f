#pragma once
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvDbDatabase;

// What an id holds in place of its object while the object still waits in the drawing
// file. Asked for the database-object protocol (or one derived from it), it has the
// database's filer controller read the object and answers the object, closed; asked
// for anything else it answers as a plain runtime object.
class QvObjLoadResolver : public QvRxObject
{
public:
  QvObjLoadResolver(QvDbDatabase* source, std::uint64_t fileOffset)
      : m_source(source), m_fileOffset(fileOffset)
  {
  }

  QvRxObject* queryProtocol(const QvRxClass* protocol) const override;

  QvDbDatabase* source() const { return m_source; }
  std::uint64_t fileOffset() const { return m_fileOffset; }

private:
  QvDbDatabase* m_source;
  std::uint64_t m_fileOffset;
};

// A resolver holding its creation reference, for the object map reader.
QvSmartPtr<QvObjLoadResolver> makeLoadResolver(QvDbDatabase* source, std::uint64_t fileOffset);
