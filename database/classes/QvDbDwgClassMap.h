#pragma once
#include "runtime/QvRxClassImpl.h"

// The classes of fixed DWG object type: one descriptor per type number 0 to 82, owned
// by the database module, which fills 78 of them when it starts (numbers 0, 9, 58, 59
// and 75 stay empty). The descriptors are never counted: they live exactly as long
// as the module.
class QvDbDwgClassMap
{
public:
  static constexpr int kEntryCount = 83;
  // Type numbers of the two proxy classes, which have no entry.
  static constexpr int kProxyEntityType = 498;
  static constexpr int kProxyObjectType = 499;

  // A class descriptor whose owning module is the database module current at the
  // time of the question, not the one it was filled by.
  class Entry : public QvDxfClassImpl
  {
  public:
    QvRxModule* owningModule() const override;
    int retain() const override { return 1; }
    int releaseRef() const override { return 1; }
    int referenceCount() const override { return 1; }
  };

  // The entry of a type number; eInvalidInput outside 0 to 82.
  Entry& entryAt(int typeNumber);
  const Entry& entryAt(int typeNumber) const;
  // The DWG object type number of a class: its entry's number, 498 or 499 for the
  // proxy classes, else 0.
  int typeNumberOf(const QvRxClass* descriptor) const;
  // Whether the descriptor is one of the entries.
  bool holds(const QvRxClass* descriptor) const;

private:
  Entry m_entries[kEntryCount];
};

// The class map of the database module; null while no database module exists.
QvDbDwgClassMap* databaseModule();
void setDatabaseClassMap(QvDbDwgClassMap* classMap);
