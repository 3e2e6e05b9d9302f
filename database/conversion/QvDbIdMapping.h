#pragma once
#include "database/ids/QvDbObjectId.h"

#include <cstdint>
#include <map>
#include <vector>

class QvDbDatabase;

// One source id and the id of its counterpart in the destination database.
struct QvDbIdPair
{
  QvDbObjectId key;
  QvDbObjectId value;
  bool isCloned = false;
  bool isPrimary = false;
  bool isOwnerXlated = false;
};

// The ids of one clone operation: source ids and their counterparts, in the order they
// were first recorded.
class QvDbIdMapping
{
public:
  QvDbIdMapping(QvDbDatabase* source, QvDbDatabase* destination, std::int32_t deepCloneContext = 0)
      : m_source(source), m_destination(destination), m_context(deepCloneContext)
  {
  }

  QvDbDatabase* sourceDatabase() const { return m_source; }
  // The database clones go to: the destination, or the source when none was set.
  QvDbDatabase* destinationDatabase() const { return m_destination ? m_destination : m_source; }
  // The kind of clone operation; 11 keeps the paper-space record out of the root mapping.
  std::int32_t deepCloneContext() const { return m_context; }

  // Records the pair, replacing the pair of the same key.
  void assign(const QvDbIdPair& pair);
  // Fills the pair of its key; false when the key is not mapped.
  bool lookup(QvDbIdPair& pair) const;
  const std::vector<QvDbIdPair>& pairs() const { return m_pairs; }

private:
  QvDbDatabase* m_source;
  QvDbDatabase* m_destination;
  std::int32_t m_context;
  std::vector<QvDbIdPair> m_pairs;
  std::map<QvIdStub*, std::size_t> m_places;
};
