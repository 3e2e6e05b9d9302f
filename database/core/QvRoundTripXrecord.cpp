#include "database/core/QvRoundTripXrecord.h"

#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/dictionaries/QvDbDictionary.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char16_t* kLongNamesGroup = u"EXTNAMES";
constexpr int kGroupCode = 102;
constexpr int kShortNameCode = 1;
constexpr int kFullNameCode = 2;

class TakeBackResolver : public QvDxfLoadResolver
{
public:
  TakeBackResolver(const QvDbObjectId& id, void (*takeBack)(QvDbObject*))
      : m_id(id), m_takeBack(takeBack)
  {
  }
  void resolve(QvDbDatabase*) override
  {
    if (const QvSmartPtr<QvDbObject> object = m_id.fetchObject(kForWrite))
      m_takeBack(object.get());
  }

private:
  QvDbObjectId m_id;
  void (*m_takeBack)(QvDbObject*);
};

}

void takeBackAfterDxfLoad(QvDbDxfFiler* filer, const QvDbObjectId& id, void (*takeBack)(QvDbObject* object))
{
  QvDbFilerController* controller = filer->controller();
  if (controller && filer->filerKind() == kFileFiler && filer->dwgVersion() <= kDwgR2004 && !id.isNullId())
    controller->addLoadResolver(std::make_unique<TakeBackResolver>(id, takeBack));
}

QvSmartPtr<QvResBuf> newResBufObjectId(int restype, const QvDbObjectId& id)
{
  QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(restype);
  item->setObjectId(id);
  return item;
}

void appendToRoundTripXrecord(QvDbObject* object, const std::vector<QvSmartPtr<QvResBuf>>& items)
{
  if (!items.empty())
    object->extensionXrecord(kRoundTripXrecordKey, 1)->appendData(resBufChain(items).get());
}

QvRoundTripXrecord::QvRoundTripXrecord(QvDbObject* object)
    : m_object(object)
{
  const QvDbObjectId extensionId = object->extensionDictionaryId();
  if (extensionId.isNullId())
    return;
  m_extension = QvSmartPtr<QvDbDictionary>(kQvNoCheck, extensionId.fetchObject(kForWrite).get());
  if (!m_extension)
    return;
  m_xrecord = QvSmartPtr<QvDbXrecord>(kQvNoCheck, m_extension->openEntry(kRoundTripXrecordKey, kForWrite).get());
  if (!m_xrecord)
    return;
  const QvSmartPtr<QvResBuf> chain = m_xrecord->dataChain();
  for (QvResBuf* item = chain.get(); item; item = item->nextInChain())
    m_items.push_back(QvSmartPtr<QvResBuf>(item));
}

QvRoundTripXrecord::~QvRoundTripXrecord() = default;

std::size_t QvRoundTripXrecord::findGroup(const char16_t* key, std::size_t from) const
{
  for (std::size_t i = from; i < m_items.size(); ++i)
    if (m_items[i]->restype() == kGroupCode && m_items[i]->getString() == key)
      return i;
  return m_items.size();
}

bool QvRoundTripXrecord::followedBy(std::size_t position, std::initializer_list<int> codes) const
{
  std::size_t at = position;
  for (const int code : codes) {
    if (++at >= m_items.size() || m_items[at]->restype() != code)
      return false;
  }
  return true;
}

void QvRoundTripXrecord::cut(std::size_t first, std::size_t last)
{
  last = std::min(last, m_items.size());
  if (first >= last)
    return;
  m_items.erase(m_items.begin() + std::ptrdiff_t(first), m_items.begin() + std::ptrdiff_t(last));
  m_changed = true;
}

void QvRoundTripXrecord::store()
{
  if (!m_xrecord || !m_changed)
    return;
  m_changed = false;
  if (m_items.empty()) {
    m_xrecord->setErased(true);
    m_extension->remove(kRoundTripXrecordKey);
    m_xrecord = nullptr;
  }
  else {
    for (std::size_t i = 0; i < m_items.size(); ++i)
      m_items[i]->setNext(i + 1 < m_items.size() ? m_items[i + 1].get() : nullptr);
    m_xrecord->setDataChain(m_items.front().get());
  }
  if (m_extension->numEntries() == 0) {
    m_extension = nullptr;
    m_object->releaseExtensionDictionary();
  }
}

std::vector<QvLongName> takeLongNames(QvDbObject* object)
{
  std::vector<QvLongName> names;
  QvRoundTripXrecord xrecord(object);
  const std::size_t group = xrecord.findGroup(kLongNamesGroup);
  if (group == xrecord.items().size())
    return names;
  std::size_t after = group + 1;
  while (after < xrecord.items().size() && xrecord.at(after).restype() == kShortNameCode) {
    if (!xrecord.followedBy(after, {kFullNameCode}))
      throw QvError(eInvalidResBuf);
    names.push_back(QvLongName{xrecord.at(after).getString(), xrecord.at(after + 1).getString()});
    after += 2;
  }
  xrecord.cut(group, after);
  xrecord.store();
  return names;
}

std::vector<QvSmartPtr<QvResBuf>> resBufItems(const QvSmartPtr<QvResBuf>& chain)
{
  std::vector<QvSmartPtr<QvResBuf>> items;
  for (QvResBuf* item = chain.get(); item; item = item->nextInChain())
    items.push_back(QvSmartPtr<QvResBuf>(item));
  return items;
}

QvSmartPtr<QvResBuf> resBufChain(const std::vector<QvSmartPtr<QvResBuf>>& items)
{
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i]->setNext(i + 1 < items.size() ? items[i + 1].get() : nullptr);
  return items.empty() ? QvSmartPtr<QvResBuf>() : items.front();
}

bool roundTripKept(const QvDbDatabase* database)
{
  const QvDbHostAppServices* services = database ? database->hostServices() : nullptr;
  return !services || services->saveRoundTrip();
}

bool keptThroughRoundTrip(const QvDbDatabase* database, int flag, int version)
{
  return version > kDwgR12 && (version > kDwgR2000 || (flag == 0 && roundTripKept(database)));
}

void replaceByExplosion(QvDbObject* entity, int version)
{
  QvSmartPtr<QvDbEntity> replacement;
  QvDbEntity::explodeToEntities(replacement, static_cast<QvDbEntity*>(entity), version, true);
}
