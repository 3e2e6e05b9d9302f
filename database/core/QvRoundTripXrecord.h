#pragma once
#include "database/core/QvResBuf.h"
#include "runtime/QvString.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class QvDbDatabase;
class QvDbDictionary;
class QvDbDxfFiler;
class QvDbObject;
class QvDbXrecord;

// The items of a result-buffer chain, and the chain linked again from items (null for
// none): round-trip readers cut groups out of extended data this way.
std::vector<QvSmartPtr<QvResBuf>> resBufItems(const QvSmartPtr<QvResBuf>& chain);
QvSmartPtr<QvResBuf> resBufChain(const std::vector<QvSmartPtr<QvResBuf>>& items);

// Whether files of older releases written for the database keep its newer data (the
// host's choice; true without host).
bool roundTripKept(const QvDbDatabase* database);
// Whether an object that came with 2004 reaches an older target as itself: for R13 to
// 2000 only in a DWG conversion (flag 0) that keeps round-trip data, never for R12.
bool keptThroughRoundTrip(const QvDbDatabase* database, int flag, int version);
// Replaces an entity that the target release cannot hold by the entities its drawing
// makes for that release, which take over its identity (QvDbEntity::explodeToEntities).
void replaceByExplosion(QvDbObject* entity, int version);

// A reference item of the group code.
QvSmartPtr<QvResBuf> newResBufObjectId(int restype, const QvDbObjectId& id);
// Appends the items to the data of the object's round-trip xrecord (below), which is made
// with its extension dictionary when missing; nothing for no items.
void appendToRoundTripXrecord(QvDbObject* object, const std::vector<QvSmartPtr<QvResBuf>>& items);

// The "ACAD_XREC_ROUNDTRIP" xrecord of an object's extension dictionary, which files of
// older releases fill with what they cannot hold: groups of a 102 key followed by their
// values. Readers take their groups out of items(); store() puts back what remains,
// erasing an xrecord left empty and releasing an extension dictionary left empty.
class QvRoundTripXrecord
{
public:
  explicit QvRoundTripXrecord(QvDbObject* object);
  ~QvRoundTripXrecord();
  QvRoundTripXrecord(const QvRoundTripXrecord&) = delete;
  QvRoundTripXrecord& operator=(const QvRoundTripXrecord&) = delete;

  bool exists() const { return m_xrecord != nullptr; }
  const std::vector<QvSmartPtr<QvResBuf>>& items() const { return m_items; }
  // The position of the 102 item of the key at or after from; items().size() when none.
  std::size_t findGroup(const char16_t* key, std::size_t from = 0) const;
  // Whether the items after the one at position carry these group codes.
  bool followedBy(std::size_t position, std::initializer_list<int> codes) const;
  const QvResBuf& at(std::size_t position) const { return *m_items[position]; }
  // Takes out the items [first, last).
  void cut(std::size_t first, std::size_t last);
  // Writes back the remaining items when something was cut.
  void store();

private:
  QvDbObject* m_object;
  QvSmartPtr<QvDbDictionary> m_extension;
  QvSmartPtr<QvDbXrecord> m_xrecord;
  std::vector<QvSmartPtr<QvResBuf>> m_items;
  bool m_changed = false;
};

// For an object read from a DXF file of 2004 or older: once the file is read (its
// extension dictionary and the objects that names are then there), the object is opened
// for write and handed to takeBack, which takes its data out of the round-trip record.
void takeBackAfterDxfLoad(QvDbDxfFiler* filer, const QvDbObjectId& id, void (*takeBack)(QvDbObject* object));

// A name that a file of an older release shortened, with the full name kept for newer ones.
struct QvLongName
{
  QvString shortName;
  QvString fullName;
};

// Takes the "EXTNAMES" group (102 "EXTNAMES", then pairs of 1 short name and 2 full name)
// out of the object's round-trip xrecord. A short name without its full name throws
// eInvalidResBuf.
std::vector<QvLongName> takeLongNames(QvDbObject* object);
