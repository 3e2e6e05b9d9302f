#pragma once
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QvDbDatabase;

// One entry of a drawing's list of the outside files it depends on: the kind of
// dependency (its feature, as "Acad:Image") and the file name as its owners store it,
// shared by its owners through a use count.
class QvFileDependencyInfo : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFileDependencyInfo);

public:
  QvString fileName;
  QvString feature;
  // Set when the entry is made.
  bool changed = false;
  bool affectsGraphics = false;
  // The stable index of the entry in its list, from 1.
  std::uint32_t index = 0;
  std::int32_t useCount = 0;
};

// The list of the outside files a drawing depends on, one per database: an entry for
// each (feature, file name) pair that some live object uses, keyed by the feature
// followed by the file name (letter case counts). Each key keeps the index it was first
// given, released or not; index 0 is never given.
class QvFileDependencyManager : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvFileDependencyManager);

public:
  QvFileDependencyManager();

  // The entry's index: a present key gains one use unless keepCount is set; otherwise a
  // new entry with one use, marked changed.
  std::int32_t addEntry(const QvString& feature, const QvString& fileName, bool affectsGraphics, bool keepCount);
  // eOk and the entry, or eKeyNotFound and null.
  int findEntry(const QvString& feature, const QvString& fileName, QvSmartPtr<QvFileDependencyInfo>& entry) const;
  // One use less; the entry goes below one use or when forced. eKeyNotFound for a key
  // without an entry, and nothing changes.
  int releaseEntry(const QvString& feature, const QvString& fileName, bool force);
  // The entries present.
  std::int32_t entryCount() const;

private:
  static std::u16string keyOf(const QvString& feature, const QvString& fileName);

  std::map<std::u16string, std::uint32_t> m_indexByKey;
  // By index; a released entry leaves its slot empty.
  std::vector<QvSmartPtr<QvFileDependencyInfo>> m_entries;
};

// The list of the database's file dependencies, made on first use; it goes with the
// database.
QvFileDependencyManager* fileDependencies(QvDbDatabase* database);
