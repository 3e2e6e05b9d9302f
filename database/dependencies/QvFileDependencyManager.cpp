#include "database/dependencies/QvFileDependencyManager.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseReactor.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/host/QvFileSearch.h"
#include "database/core/QvDbFiler.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxClass.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

QV_DEFINE_MEMBERS(QvFileDependencyInfo, QvRxObject, u"QvFileDependencyInfo")
QV_DEFINE_RTTI_MEMBERS(QvFileDependencyManager, QvRxObject, u"QvFileDependencyManager")

void QvFileDependencyInfo::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvFileDependencyInfo> other = QvFileDependencyInfo::cast(source);
  if (!other)
    throw QvError_NotThatKindOfClass(source ? source->classOf() : nullptr, classDescriptor());
  foundPath = other->foundPath;
  fileName = other->fileName;
  extraName = other->extraName;
  fingerprint = other->fingerprint;
  versionStamp = other->versionStamp;
  feature = other->feature;
  changed = other->changed;
  affectsGraphics = other->affectsGraphics;
  index = other->index;
  fileTime = other->fileTime;
  fileSize = other->fileSize;
  useCount = other->useCount;
}

namespace {

constexpr const char16_t* kXrefFeature = u"Acad:XRef";

// The kind of file the host looks for, by feature.
int searchKindOf(const QvString& feature)
{
  const std::u16string_view text = feature.text();
  if (text == kXrefFeature)
    return kFindXrefDrawing;
  if (text == u"Acad:Text")
    return kFindFontFile;
  if (text == u"Acad:Image")
    return kFindImageFile;
  return kFindDefaultFile;
}

// A path as the walk compares drawings: absolute and without "." and "..".
std::u16string comparablePath(const QvString& path)
{
  const std::string system = systemPathOf(path);
  if (system.empty())
    return std::u16string(path.text());
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(system, failed);
  return failed ? std::u16string(path.text()) : std::u16string(QvString::fromUtf8(absolute.string()).text());
}

} // namespace

QvFileDependencyManager::QvFileDependencyManager(QvDbDatabase* database)
    : m_database(database)
    , m_entries(1)
{
}

QvFileDependencyManager::~QvFileDependencyManager() = default;

std::u16string QvFileDependencyManager::keyOf(const QvString& feature, const QvString& fileName)
{
  return std::u16string(feature.text()) + fileName.text();
}

std::uint32_t QvFileDependencyManager::slotOf(std::uint32_t index)
{
  return index > kNestedIndexBase ? index - kNestedIndexBase : index;
}

std::int32_t QvFileDependencyManager::addEntry(const QvString& feature, const QvString& fileName, bool affectsGraphics,
                                               bool keepCount)
{
  const std::lock_guard guard(m_lock);
  const auto [at, added] = m_indexByKey.emplace(keyOf(feature, fileName), std::uint32_t(m_entries.size()));
  const std::uint32_t index = at->second;
  if (added)
    m_entries.emplace_back();
  Entry& entry = m_entries[index];
  if (entry) {
    if (!keepCount)
      ++entry->useCount;
    return std::int32_t(index);
  }
  entry = QvRxObjectImpl<QvFileDependencyInfo>::createObject();
  entry->fileName = fileName;
  entry->feature = feature;
  entry->affectsGraphics = affectsGraphics;
  entry->changed = true;
  entry->index = index;
  entry->useCount = 1;
  ++m_pendingLookups;
  return std::int32_t(index);
}

int QvFileDependencyManager::lookUp(std::uint32_t index, Entry& entry, bool noRefresh)
{
  const std::uint32_t slot = slotOf(index);
  entry = slot < m_entries.size() ? m_entries[slot] : nullptr;
  if (!entry)
    return eInvalidIndex;
  if (noRefresh)
    return eOk;
  if (!locateEntryFile(entry))
    return eKeyNotFound;
  if (refreshFileStamp(*entry))
    entry->changed = true;
  return eOk;
}

int QvFileDependencyManager::lookUpKey(const QvString& feature, const QvString& fileName, Entry& entry, bool noRefresh)
{
  const auto at = m_indexByKey.find(keyOf(feature, fileName));
  if (at == m_indexByKey.end() || !m_entries[at->second]) {
    entry = nullptr;
    return eKeyNotFound;
  }
  const int result = lookUp(at->second, entry, noRefresh);
  return result == eInvalidIndex ? eKeyNotFound : result;
}

int QvFileDependencyManager::entryAt(std::uint32_t index, Entry& entry, bool noRefresh)
{
  const std::lock_guard guard(m_lock);
  return lookUp(index, entry, noRefresh);
}

int QvFileDependencyManager::findEntry(const QvString& feature, const QvString& fileName, Entry& entry, bool noRefresh)
{
  const std::lock_guard guard(m_lock);
  return lookUpKey(feature, fileName, entry, noRefresh);
}

int QvFileDependencyManager::refresh(int lookup, Entry& entry)
{
  if (lookup != eOk)
    return lookup;
  if (!locateEntryFile(entry))
    return eKeyNotFound;
  refreshFileStamp(*entry);
  entry->changed = false;
  return eOk;
}

int QvFileDependencyManager::refreshEntryAt(std::uint32_t index)
{
  const std::lock_guard guard(m_lock);
  Entry entry;
  return refresh(lookUp(index, entry, true), entry);
}

int QvFileDependencyManager::refreshEntry(const QvString& feature, const QvString& fileName)
{
  const std::lock_guard guard(m_lock);
  Entry entry;
  return refresh(lookUpKey(feature, fileName, entry, true), entry);
}

int QvFileDependencyManager::release(int lookup, const Entry& entry, bool force)
{
  if (lookup != eOk)
    return lookup;
  if (--entry->useCount < 1 || force)
    m_entries[slotOf(entry->index)] = nullptr;
  return eOk;
}

int QvFileDependencyManager::releaseEntryAt(std::uint32_t index, bool force)
{
  const std::lock_guard guard(m_lock);
  Entry entry;
  return release(lookUp(index, entry, true), entry, force);
}

int QvFileDependencyManager::releaseEntry(const QvString& feature, const QvString& fileName, bool force)
{
  const std::lock_guard guard(m_lock);
  Entry entry;
  return release(lookUpKey(feature, fileName, entry, true), entry, force);
}

std::int32_t QvFileDependencyManager::entryCount()
{
  const std::lock_guard guard(m_lock);
  std::int32_t count = 0;
  for (Entry entry : m_entries) {
    if (entry && (m_pendingLookups == 0 || locateEntryFile(entry)))
      ++count;
  }
  m_pendingLookups = 0;
  return count;
}

bool QvFileDependencyManager::locateEntryFile(Entry& entry)
{
  if (!entry)
    return false;
  // A list outside any drawing has nothing to search with: it keeps its entries.
  if (!entry->foundPath.isEmpty() || !m_database)
    return true;
  --m_pendingLookups;
  QvDbHostAppServices* host = m_database ? m_database->hostServices() : nullptr;
  const QvString found =
      host ? host->locateFile(entry->fileName, m_database, searchKindOf(entry->feature)) : QvString();
  if (found.isEmpty()) {
    m_entries[slotOf(entry->index)] = nullptr;
    entry = nullptr;
    return false;
  }
  entry->foundPath = found;
  return true;
}

bool QvFileDependencyManager::refreshFileStamp(QvFileDependencyInfo& entry) const
{
  const QvDbSystemServices* services = databaseSystemServices();
  if (!services)
    return false;
  const auto time = std::int32_t(services->modificationTime(entry.foundPath));
  const auto size = std::int32_t(services->fileSize(entry.foundPath));
  bool changed = time != entry.fileTime || size != entry.fileSize;
  entry.fileTime = time;
  entry.fileSize = size;
  if (entry.feature == QvString(kXrefFeature) && referencedIdentityChanged(entry))
    changed = true;
  return changed;
}

bool QvFileDependencyManager::referencedIdentityChanged(QvFileDependencyInfo& entry) const
{
  QvDbHostAppServices* host = m_database ? m_database->hostServices() : nullptr;
  if (!host)
    return false;
  // Drawings of the R14 format to the 2007 format carry the two texts; a file that
  // cannot be read leaves them alone.
  QvSmartPtr<QvDbDatabase> referenced;
  try {
    referenced = host->readFile(entry.foundPath, kShareDenyNone, true, QvString());
  } catch (const QvError&) {
    return false;
  }
  const int version = referenced ? referenced->fileVersionAsRead() : 0;
  if (version < kDwgR14 || version > kDwgR2007 || referenced->loadedFromDxf() != 0)
    return false;
  const QvString fingerprint = referenced->currentFINGERPRINTGUID();
  const QvString versionStamp = referenced->currentVERSIONGUID();
  if (fingerprint == entry.fingerprint && versionStamp == entry.versionStamp)
    return false;
  entry.fingerprint = fingerprint;
  entry.versionStamp = versionStamp;
  return true;
}

void QvFileDependencyManager::startIteration(const QvString& featureFilter, bool onlyChanged,
                                             bool onlyAffectingGraphics, bool walkNested)
{
  std::set<std::u16string> visited;
  if (m_database && !m_database->drawingFilePath().isEmpty())
    visited.insert(comparablePath(m_database->drawingFilePath()));
  startWalk(featureFilter, onlyChanged, onlyAffectingGraphics, walkNested, std::move(visited));
}

void QvFileDependencyManager::startWalk(const QvString& featureFilter, bool onlyChanged, bool onlyAffectingGraphics,
                                        bool walkNested, std::set<std::u16string> visited)
{
  const std::lock_guard guard(m_lock);
  m_walking = true;
  m_cursor = 0;
  m_featureFilter = featureFilter;
  m_onlyChanged = onlyChanged;
  m_onlyAffectingGraphics = onlyAffectingGraphics;
  m_walkNested = walkNested;
  m_nestedList = nullptr;
  m_walkedNested.clear();
  m_visited = std::move(visited);
}

std::uint32_t QvFileDependencyManager::nextEntryIndex()
{
  const std::lock_guard guard(m_lock);
  while (m_nestedList) {
    const std::uint32_t nestedIndex = m_nestedList->nextEntryIndex();
    if (nestedIndex == 0) {
      m_nestedList = nullptr;
      break;
    }
    Entry nested;
    if (m_nestedList->entryAt(nestedIndex, nested, true) != eOk)
      continue;
    const auto [at, added] =
        m_indexByKey.emplace(keyOf(nested->feature, nested->foundPath), std::uint32_t(m_entries.size()));
    if (!added)
      continue;
    Entry taken = QvRxObjectImpl<QvFileDependencyInfo>::createObject();
    taken->copyContentsFrom(nested.get());
    taken->index = at->second + kNestedIndexBase;
    m_entries.push_back(taken);
    m_walkedNested.insert(taken->index);
    return taken->index;
  }
  if (!m_walking)
    return 0;
  while (m_cursor < m_entries.size()) {
    Entry entry = m_entries[m_cursor++];
    if (!entry || m_walkedNested.count(entry->index) != 0 || !locateEntryFile(entry))
      continue;
    if ((m_onlyChanged && !entry->changed) || (m_onlyAffectingGraphics && !entry->affectsGraphics) ||
        (!m_featureFilter.isEmpty() && m_featureFilter != entry->feature))
      continue;
    if (!m_walkNested) {
      if (entry->index > kNestedIndexBase)
        continue;
      return entry->index;
    }
    if (entry->feature == QvString(kXrefFeature))
      enterReferencedDrawing(*entry);
    return entry->index;
  }
  return 0;
}

void QvFileDependencyManager::enterReferencedDrawing(const QvFileDependencyInfo& entry)
{
  // A drawing that references, through others, one the walk is inside would lead the walk
  // round the ring for ever.
  const std::u16string path = comparablePath(entry.foundPath);
  if (!m_visited.insert(path).second)
    return;
  const auto [at, added] = m_nestedDatabases.emplace(entry.foundPath.text(), nullptr);
  QvDbHostAppServices* host = m_database ? m_database->hostServices() : nullptr;
  if (added && host)
    at->second = host->openDrawingFile(entry.foundPath, false, true, kShareDenyNone, QvString());
  if (!at->second)
    return;
  m_nestedList = fileDependencies(at->second.get());
  m_nestedList->startWalk(m_featureFilter, m_onlyChanged, m_onlyAffectingGraphics, true, m_visited);
}

std::vector<QvString> QvFileDependencyManager::featureNames() const
{
  const std::lock_guard guard(m_lock);
  std::set<std::u16string> features;
  for (const Entry& entry : m_entries)
    if (entry)
      features.insert(std::u16string(entry->feature.text()));
  std::vector<QvString> names;
  for (const std::u16string& feature : features)
    names.emplace_back(feature.c_str(), int(feature.size()));
  return names;
}

void QvFileDependencyManager::dropNestedEntries()
{
  const std::lock_guard guard(m_lock);
  for (Entry& entry : m_entries)
    if (entry && entry->index > kNestedIndexBase)
      entry = nullptr;
}

namespace {

// The lists of the live databases: each made on a database's first request and dropped
// when the database says goodbye. A list may hold the drawings it read for a walk, whose
// goodbyes come while the list goes.
class DependencyLists : public QvDbDatabaseReactor
{
public:
  QvFileDependencyManager* listOf(QvDbDatabase* database)
  {
    const std::lock_guard guard(m_lock);
    QvSmartPtr<QvFileDependencyManager>& list = m_lists[database];
    if (!list) {
      list = QvRxObjectImpl<QvFileDependencyManager>::createObject(database);
      database->addReactor(this);
    }
    return list.get();
  }
  void goodbye(const QvDbDatabase* database) override
  {
    QvSmartPtr<QvFileDependencyManager> leaving;
    {
      const std::lock_guard guard(m_lock);
      const auto at = m_lists.find(database);
      if (at == m_lists.end())
        return;
      leaving = std::move(at->second);
      m_lists.erase(at);
    }
  }

private:
  std::recursive_mutex m_lock;
  std::map<const QvDbDatabase*, QvSmartPtr<QvFileDependencyManager>> m_lists;
};

} // namespace

QvFileDependencyManager* fileDependencies(QvDbDatabase* database)
{
  static QvStaticRxObject<DependencyLists> lists;
  return lists.listOf(database);
}

QvString withShxExtension(const QvString& name)
{
  const std::u16string_view text = name.text();
  if (text.empty() || (text.size() >= 4 && text[text.size() - 4] == u'.'))
    return name;
  const std::u16string extended = std::u16string(text) + u".shx";
  return QvString(extended.c_str(), int(extended.size()));
}

QvString resolveTextStyleFontFile(const QvString& fontFile, const QvString& typeface, bool bold, bool italic,
                                  QvDbDatabase* database)
{
  if (typeface.isEmpty())
    return withShxExtension(fontFile);
  QvDbHostAppServices* host = database ? database->hostServices() : nullptr;
  QvString trueTypeFile;
  if (host && host->trueTypeFileByFace(typeface, bold, italic, trueTypeFile) && !trueTypeFile.isEmpty())
    return trueTypeFile;
  return fontFile;
}

bool collapseDotSegments(QvString& path)
{
  std::u16string text(path.text());
  for (std::size_t at; (at = text.find(u"\\.\\")) != std::u16string::npos;)
    text.erase(at, 2);
  bool collapsed = true;
  for (std::size_t from = 0, at; (at = text.find(u"\\..\\", from)) != std::u16string::npos;) {
    const std::size_t folder = at == 0 ? std::u16string::npos : text.rfind(u'\\', at - 1);
    if (folder == std::u16string::npos) {
      collapsed = false;
      break;
    }
    text.erase(folder, at + 3 - folder);
    from = folder;
  }
  path = QvString(text.c_str(), int(text.size()));
  return collapsed;
}

bool relativeFolderPath(const QvString& fromFolder, const QvString& toFolder, QvString& result)
{
  if (fromFolder.isEmpty() || toFolder.isEmpty())
    return false;
  constexpr std::size_t npos = std::u16string_view::npos;
  const std::u16string_view from(fromFolder.text(), std::size_t(fromFolder.length()));
  const std::u16string_view to(toFolder.text(), std::size_t(toFolder.length()));
  // The starts of the first components that differ, or the backslashes after the last
  // common ones (npos for a text without one).
  std::size_t a = npos;
  std::size_t b = npos;
  std::size_t pa = 0;
  std::size_t pb = 0;
  for (;;) {
    const std::size_t endA = from.find(u'\\', a + 1);
    const std::size_t endB = to.find(u'\\', b + 1);
    if (from.substr(a + 1, endA - (a + 1)) != to.substr(b + 1, endB - (b + 1))) {
      pa = a + 1;
      pb = b + 1;
      break;
    }
    if (endA == npos || endB == npos) {
      pa = endA;
      pb = endB;
      break;
    }
    a = endA;
    b = endB;
  }
  if (pa == 0 && pb == 0)
    return false;
  std::u16string relative;
  while (pa != npos && pa + 1 < from.size()) {
    pa = from.find(u'\\', pa + 1);
    relative += u"..\\";
  }
  if (relative.empty())
    relative = u".\\";
  if (pb != npos && pb < to.size())
    relative += to.substr(to[pb] == u'\\' ? pb + 1 : pb);
  if (relative.back() != u'\\')
    relative += u'\\';
  result = QvString(relative.c_str(), int(relative.size()));
  return true;
}
