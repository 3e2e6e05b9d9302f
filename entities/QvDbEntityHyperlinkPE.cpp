#include "entities/QvDbEntityHyperlinkPE.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"

QV_DEFINE_RTTI_MEMBERS(QvDbEntityHyperlinkPE, QvRxObject, u"QvDbEntityHyperlinkPE")

QvString QvDbHyperlink::getDisplayString() const
{
  if (!m_description.isEmpty())
    return m_description;
  if (!m_subLocation.isEmpty()) {
    const std::u16string joined = std::u16string(m_name.text()) + u" - " + m_subLocation.text();
    return QvString(joined.c_str(), int(joined.size()));
  }
  return m_name;
}

namespace {

QvDbHyperlink makeHyperlink(const QvString& name, const QvString& description, const QvString& subLocation)
{
  QvDbHyperlink link;
  link.setName(name);
  link.setDescription(description);
  link.setSubLocation(subLocation);
  return link;
}

} // namespace

void QvDbHyperlinkCollection::addHead(const QvString& name, const QvString& description, const QvString& subLocation)
{
  m_items.insert(m_items.begin(), makeHyperlink(name, description, subLocation));
}

void QvDbHyperlinkCollection::addTail(const QvString& name, const QvString& description, const QvString& subLocation)
{
  m_items.push_back(makeHyperlink(name, description, subLocation));
}

void QvDbHyperlinkCollection::addAt(std::size_t index, const QvString& name, const QvString& description,
                                    const QvString& subLocation)
{
  if (index <= m_items.size())
    m_items.insert(m_items.begin() + std::ptrdiff_t(index), makeHyperlink(name, description, subLocation));
}

void QvDbHyperlinkCollection::removeHead()
{
  removeAt(0);
}

void QvDbHyperlinkCollection::removeTail()
{
  if (m_items.empty())
    throw QvError_InvalidIndex();
  m_items.pop_back();
}

void QvDbHyperlinkCollection::removeAt(std::size_t index)
{
  item(index);
  m_items.erase(m_items.begin() + std::ptrdiff_t(index));
}

QvDbHyperlink& QvDbHyperlinkCollection::item(std::size_t index)
{
  if (index >= m_items.size())
    throw QvError_InvalidIndex();
  return m_items[index];
}

const QvDbHyperlink& QvDbHyperlinkCollection::item(std::size_t index) const
{
  return const_cast<QvDbHyperlinkCollection*>(this)->item(index);
}

namespace {

constexpr const char16_t* kHyperlinkApp = u"PE_URL";
constexpr const char16_t* kOpen = u"{";
constexpr const char16_t* kClose = u"}";

bool isControl(const QvResBuf* item, const char16_t* text)
{
  return item && item->restype() == kXDataControlCode && item->getString() == text;
}

bool isInteger(const QvResBuf* item)
{
  const int code = item ? item->restype() : 0;
  return code == kXDataInt16Code || code == kXDataInt32Code;
}

// Reads one hyperlink at the cursor and moves the cursor past it. A hyperlink that breaks
// the layout, or that the block ends inside, gives false and clears the cursor.
bool readHyperlink(const QvResBuf*& at, QvDbHyperlink& link)
{
  const auto fail = [&at] {
    at = nullptr;
    return false;
  };
  if (!at || at->restype() != kXDataTextCode)
    return fail();
  link.setName(at->getString());
  at = at->nextInChain();
  if (!isControl(at, kOpen))
    return true;
  at = at->nextInChain();
  if (at && at->restype() == kXDataTextCode) {
    link.setDescription(at->getString());
    at = at->nextInChain();
    if (at && at->restype() == kXDataTextCode) {
      link.setSubLocation(at->getString());
      at = at->nextInChain();
    }
  }
  if (isControl(at, kOpen)) {
    at = at->nextInChain();
    if (!isInteger(at))
      return fail();
    link.setFlags(at->getInt32());
    at = at->nextInChain();
    if (!isControl(at, kClose))
      return fail();
    at = at->nextInChain();
  }
  if (!isControl(at, kClose))
    return fail();
  at = at->nextInChain();
  return true;
}

void readHyperlinks(const QvDbObject* object, bool oneOnly, QvDbHyperlinkCollection& collection)
{
  const QvSmartPtr<QvResBuf> block = object->getXData(kHyperlinkApp);
  if (!block)
    return;
  for (const QvResBuf* at = block->nextInChain(); at;) {
    QvDbHyperlink link;
    if (!readHyperlink(at, link))
      return;
    collection.addTail(link.name(), link.description(), link.subLocation());
    collection.item(collection.count() - 1).setFlags(link.flags());
    if (oneOnly)
      return;
  }
}

} // namespace

QvDbHyperlinkCollection QvDbEntityHyperlinkPE::getHyperlinkCollection(const QvDbObject* object, bool oneOnly) const
{
  QvDbHyperlinkCollection collection;
  readHyperlinks(object, oneOnly, collection);
  return collection;
}

QvDbHyperlinkCollection QvDbEntityHyperlinkPE::getHyperlinkCollection(const std::vector<QvDbObjectId>& ids,
                                                                      bool oneOnly) const
{
  QvDbHyperlinkCollection collection;
  for (const QvDbObjectId& id : ids) {
    readHyperlinks(id.openObjectOrThrow(kForRead).get(), oneOnly, collection);
    if (oneOnly && collection.count() != 0)
      break;
  }
  return collection;
}

void QvDbEntityHyperlinkPE::setHyperlinkCollection(QvDbObject* object, const QvDbHyperlinkCollection& collection) const
{
  object->requireWriteAccess();
  if (QvDbDatabase* database = object->objectImpl()->database())
    database->registerApplicationName(kHyperlinkApp);
  QvResBufChainBuilder chain;
  chain.append(newResBufString(kXDataAppNameCode, kHyperlinkApp));
  for (std::size_t i = 0; i < collection.count(); ++i) {
    const QvDbHyperlink& link = collection.item(i);
    chain.append(newResBufString(kXDataTextCode, link.name()));
    if (link.description().isEmpty())
      continue;
    chain.append(newResBufString(kXDataControlCode, kOpen));
    chain.append(newResBufString(kXDataTextCode, link.description()));
    if (!link.subLocation().isEmpty())
      chain.append(newResBufString(kXDataTextCode, link.subLocation()));
    chain.append(newResBufString(kXDataControlCode, kClose));
  }
  object->setXData(chain.head().get());
}

std::size_t QvDbEntityHyperlinkPE::getHyperlinkCount(const QvDbObject* object) const
{
  return getHyperlinkCollection(object, false).count();
}

std::size_t QvDbEntityHyperlinkPE::getHyperlinkCount(const std::vector<QvDbObjectId>& ids) const
{
  std::size_t count = 0;
  for (const QvDbObjectId& id : ids)
    count += getHyperlinkCount(id.openObjectOrThrow(kForRead).get());
  return count;
}

bool QvDbEntityHyperlinkPE::hasHyperlink(const QvDbObject* object) const
{
  return getHyperlinkCollection(object, true).count() != 0;
}

bool QvDbEntityHyperlinkPE::hasHyperlink(const std::vector<QvDbObjectId>& ids) const
{
  for (const QvDbObjectId& id : ids)
    if (hasHyperlink(id.openObjectOrThrow(kForRead).get()))
      return true;
  return false;
}

namespace {

QvDbEntityHyperlinkPE& hyperlinkExtension()
{
  static QvStaticRxObject<QvDbEntityHyperlinkPE> extension;
  return extension;
}

// The classes that keep hyperlinks: entities, and fields by their registered name.
std::vector<QvRxClass*> hyperlinkClasses()
{
  std::vector<QvRxClass*> classes{QvDbEntity::classDescriptor()};
  if (const QvSmartPtr<QvRxDictionary> dictionary = classDictionary())
    if (QvRxClass* field = static_cast<QvRxClass*>(dictionary->itemByName(u"AcDbField").get()))
      classes.push_back(field);
  return classes;
}

} // namespace

void startHyperlinkExtension()
{
  QvDbEntityHyperlinkPE::registerClass();
  for (QvRxClass* keeping : hyperlinkClasses())
    keeping->setProtocolExtension(QvDbEntityHyperlinkPE::classDescriptor(), &hyperlinkExtension());
}

void stopHyperlinkExtension()
{
  for (QvRxClass* keeping : hyperlinkClasses())
    if (keeping)
      keeping->removeProtocolExtension(QvDbEntityHyperlinkPE::classDescriptor());
  QvDbEntityHyperlinkPE::unregisterClass();
}
