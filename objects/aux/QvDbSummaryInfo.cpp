#include "objects/aux/QvDbSummaryInfo.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvDbDatabaseSummaryInfo, QvRxObject, u"QvDbDatabaseSummaryInfo")
QV_DEFINE_MEMBERS(QvDbSummaryInfoImpl, QvDbDatabaseSummaryInfo, u"QvDbSummaryInfoImpl")

namespace {

constexpr const char16_t* kPropertiesKey = u"DWGPROPS";
constexpr int kCookieCode = 1;
constexpr const char16_t* kPropertiesCookie = u"DWGPROPS COOKIE";
constexpr int kFirstCustomCode = 300;
constexpr int kLastCustomCode = 309;

// The texts of the record by their group codes.
struct PropertyText
{
  int code;
  QvString (QvDbDatabaseSummaryInfo::*get)() const;
  void (QvDbDatabaseSummaryInfo::*set)(const QvString&);
};

constexpr PropertyText kPropertyTexts[] = {
    {2, &QvDbDatabaseSummaryInfo::title, &QvDbDatabaseSummaryInfo::setTitle},
    {3, &QvDbDatabaseSummaryInfo::subject, &QvDbDatabaseSummaryInfo::setSubject},
    {4, &QvDbDatabaseSummaryInfo::author, &QvDbDatabaseSummaryInfo::setAuthor},
    {6, &QvDbDatabaseSummaryInfo::comments, &QvDbDatabaseSummaryInfo::setComments},
    {7, &QvDbDatabaseSummaryInfo::keywords, &QvDbDatabaseSummaryInfo::setKeywords},
    {8, &QvDbDatabaseSummaryInfo::lastSavedBy, &QvDbDatabaseSummaryInfo::setLastSavedBy},
    {9, &QvDbDatabaseSummaryInfo::revisionNumber, &QvDbDatabaseSummaryInfo::setRevisionNumber},
    // After the cookie, group 1 is the hyperlink base.
    {1, &QvDbDatabaseSummaryInfo::hyperlinkBase, &QvDbDatabaseSummaryInfo::setHyperlinkBase},
};

// Where an item of the record goes, by its group code; null for the codes passed over.
void (QvDbDatabaseSummaryInfo::*textSetter(int code))(const QvString&)
{
  for (const PropertyText& text : kPropertyTexts)
    if (text.code == code)
      return text.set;
  return nullptr;
}

// A custom item: the key before the first "=", the value after it. The items a writer
// pads the record with ("=" alone) carry nothing. A text without "=" is kept as a key
// with an empty value rather than dropped, so the item of a cut record is not lost.
void takeCustomItem(QvDbDatabaseSummaryInfo* info, const QvString& text)
{
  if (text.isEmpty() || text == u"=")
    return;
  const int equals = text.findFirstChar(u'=');
  if (equals < 0)
    info->addCustomSummaryInfo(text, QvString());
  else
    info->addCustomSummaryInfo(text.firstChars(equals), text.tailFrom(equals + 1));
}

} // namespace

int QvDbSummaryInfoImpl::findKey(const QvString& key) const
{
  for (std::size_t i = 0; i < m_custom.size(); ++i)
    if (m_custom[i].key == key)
      return int(i);
  return -1;
}

void QvDbSummaryInfoImpl::requireIndex(int index) const
{
  if (index < 0 || index >= customCount())
    throw QvError(eInvalidIndex);
}

void QvDbSummaryInfoImpl::addCustomSummaryInfo(const QvString& key, const QvString& value)
{
  m_custom.push_back({key, value});
}

bool QvDbSummaryInfoImpl::removeCustomByKey(const QvString& key)
{
  const int at = findKey(key);
  if (at < 0)
    return false;
  m_custom.erase(m_custom.begin() + at);
  return true;
}

void QvDbSummaryInfoImpl::removeCustomAt(int index)
{
  requireIndex(index);
  m_custom.erase(m_custom.begin() + index);
}

bool QvDbSummaryInfoImpl::customValue(const QvString& key, QvString& value) const
{
  const int at = findKey(key);
  value = at < 0 ? QvString() : m_custom[std::size_t(at)].value;
  return at >= 0;
}

void QvDbSummaryInfoImpl::customAt(int index, QvString& key, QvString& value) const
{
  requireIndex(index);
  key = m_custom[std::size_t(index)].key;
  value = m_custom[std::size_t(index)].value;
}

void QvDbSummaryInfoImpl::setCustomValue(const QvString& key, const QvString& value)
{
  const int at = findKey(key);
  if (at < 0)
    addCustomSummaryInfo(key, value);
  else
    m_custom[std::size_t(at)].value = value;
}

void QvDbSummaryInfoImpl::setCustomAt(int index, const QvString& key, const QvString& value)
{
  if (index < 0)
    throw QvError(eInvalidIndex);
  if (std::size_t(index) >= m_custom.size())
    m_custom.resize(std::size_t(index) + 1);
  m_custom[std::size_t(index)] = {key, value};
}

void QvDbSummaryInfoImpl::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvDbDatabaseSummaryInfo> other(kQvNoCheck, source);
  if (!other)
    return;
  setTitle(other->title());
  setSubject(other->subject());
  setAuthor(other->author());
  setKeywords(other->keywords());
  setComments(other->comments());
  setLastSavedBy(other->lastSavedBy());
  setRevisionNumber(other->revisionNumber());
  setHyperlinkBase(other->hyperlinkBase());
  // Read first: the source may be this object.
  std::vector<Custom> pairs(std::size_t(other->customCount()));
  for (std::size_t i = 0; i < pairs.size(); ++i)
    other->customAt(int(i), pairs[i].key, pairs[i].value);
  m_custom.clear();
  for (const Custom& pair : pairs)
    addCustomSummaryInfo(pair.key, pair.value);
}

QvSmartPtr<QvDbDatabaseSummaryInfo> getDatabaseSummaryInfo(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  const QvRxClass* implClass = QvDbSummaryInfoImpl::classDescriptor();
  if (!implClass)
    throw QvError(eNotInitializedYet);
  const QvSmartPtr<QvDbDatabaseSummaryInfo> copy(implClass->instantiate().get());
  copy->setDatabase(database);
  if (const QvRxObjectPtr& own = database->databaseImpl()->summaryInfo)
    copy->copyContentsFrom(own.get());
  return copy;
}

void storeDatabaseSummaryInfo(QvDbDatabaseSummaryInfo* info)
{
  if (!info)
    throw QvError(eNullObjectPointer);
  if (!info->database())
    throw QvError(eNoDatabase);
  databaseSummaryInfo(info->database())->copyContentsFrom(info);
}

QvDbDatabaseSummaryInfo* databaseSummaryInfo(QvDbDatabase* database)
{
  QvRxObjectPtr& own = database->databaseImpl()->summaryInfo;
  if (!own) {
    const QvSmartPtr<QvDbSummaryInfoImpl> made = QvRxObjectImpl<QvDbSummaryInfoImpl>::createObject();
    made->setDatabase(database);
    own = made;
  }
  return static_cast<QvDbDatabaseSummaryInfo*>(own.get());
}

void readDwgPropsXrecord(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  const QvSmartPtr<QvDbDictionary> named(kQvNoCheck, database->namedObjectsDictionaryId().fetchObject(kForWrite).get());
  const QvDbObjectId id = named ? named->findEntryId(kPropertiesKey) : QvDbObjectId();
  if (id.isNullId())
    return;
  const QvSmartPtr<QvDbObject> entry = id.fetchObject(kForWrite);
  if (const QvSmartPtr<QvDbXrecord> xrecord(kQvNoCheck, entry.get()); xrecord) {
    QvDbDatabaseSummaryInfo* info = databaseSummaryInfo(database);
    QvSmartPtr<QvResBuf> data;
    try {
      data = xrecord->dataChain();
    }
    catch (const QvError& error) {
      // Damaged properties are left out, said to the host: the drawing reads on without them.
      warnHostForCode(database, error.resultCode(), id);
    }
    const QvResBuf* item = data.get();
    if (item && item->restype() == kCookieCode)
      item = item->nextInChain();
    for (; item; item = item->nextInChain()) {
      const int code = item->restype();
      if (code >= kFirstCustomCode && code <= kLastCustomCode)
        takeCustomItem(info, item->getString());
      else if (const auto setter = textSetter(code))
        (info->*setter)(item->getString());
    }
  }
  if (entry)
    entry->setErased(true);
  named->dropEntryByName(kPropertiesKey);
}

void writeDwgPropsXrecord(QvDbDatabase* database)
{
  if (!database)
    throw QvError(eNullObjectPointer);
  const QvRxObjectPtr& own = database->databaseImpl()->summaryInfo;
  if (!own)
    return;
  const auto* info = static_cast<const QvDbDatabaseSummaryInfo*>(own.get());
  // The file's own layout: the texts, the ten custom items ("=" alone for those not
  // used), 40, the creation and update times, the hyperlink base and the custom count.
  QvResBufChainBuilder chain;
  chain.append(newResBufString(kCookieCode, kPropertiesCookie));
  for (const PropertyText& text : kPropertyTexts)
    if (text.code != kCookieCode)
      chain.append(newResBufString(text.code, (info->*text.get)()));
  const int count = std::min(info->customCount(), kLastCustomCode - kFirstCustomCode + 1);
  for (int i = 0; kFirstCustomCode + i <= kLastCustomCode; ++i) {
    QvString key;
    QvString value;
    if (i < count)
      info->customAt(i, key, value);
    chain.append(newResBufString(kFirstCustomCode + i, key + u"=" + value));
  }
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  chain.append(newResBufDouble(40, 0.0));
  chain.append(newResBufDouble(41, header.TDUCREATE.asJulianDate()));
  chain.append(newResBufDouble(42, header.TDUUPDATE.asJulianDate()));
  chain.append(newResBufString(kCookieCode, info->hyperlinkBase()));
  chain.append(newResBufInt32(90, count));
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
  // An entry of another kind under the name is not ours to replace.
  const QvSmartPtr<QvDbObject> entry = named->openEntry(kPropertiesKey, kForWrite);
  QvSmartPtr<QvDbXrecord> xrecord(kQvNoCheck, entry.get());
  if (entry && !xrecord)
    throw QvError_NotThatKindOfClass(entry->classOf(), QvDbXrecord::classDescriptor());
  if (!xrecord) {
    xrecord = QvDbXrecord::makeObject();
    named->putEntry(kPropertiesKey, xrecord.get());
  }
  xrecord->setDataChain(chain.head().get());
}
