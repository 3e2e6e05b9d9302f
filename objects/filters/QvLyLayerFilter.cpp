#include "objects/filters/QvLyLayerFilter.h"

#include "database/core/QvDbXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "fileio/dxf/QvDbXrecDxfFiler.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>

QV_DEFINE_MEMBERS_WITH(QvLyLayerFilter, QvRxObject, u"AcLyLayerFilter", &qvdetail::pseudoConstruct<QvLyLayerFilter>,
                       (QvClassFilingData{0, 0, 0, u"AcLyLayerFilter"}))
QV_DEFINE_MEMBERS(QvLyRootFilter, QvLyLayerFilter, u"QvLyRootFilter")
QV_DEFINE_MEMBERS(QvLyInUseFilter, QvLyLayerFilter, u"QvLyInUseFilter")
QV_DEFINE_MEMBERS_WITH(QvLyLayerGroup, QvLyLayerFilter, u"AcLyLayerGroup", &qvdetail::pseudoConstruct<QvLyLayerGroup>,
                       (QvClassFilingData{0, 0, 0, u"AcLyLayerGroup"}))
QV_DEFINE_RTTI_MEMBERS(QvLyLayerFilterManager, QvRxObject, u"QvLyLayerFilterManager")
QV_DEFINE_MEMBERS(QvLyLayerFilterManagerImpl, QvLyLayerFilterManager, u"QvLyLayerFilterManagerImpl")

namespace {

constexpr const char16_t* kStorageName = u"ACLYDICTIONARY";
constexpr int kCurrentCode = 290;
constexpr int kClassCode = 1;
constexpr int kVersionCode = 90;
constexpr int kNameCode = 300;
constexpr int kExpressionCode = 301;
constexpr int kLayerCode = 330;

QvSmartPtr<QvDbDictionary> dictionaryOf(const QvSmartPtr<QvDbObject>& object)
{
  QvSmartPtr<QvDbDictionary> dictionary = QvDbDictionary::cast(object.get());
  if (object && !dictionary)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbDictionary::classDescriptor());
  return dictionary;
}

// The common fields: the version, the name, then what read takes of the others.
template <class Other> int loadFieldsWith(QvLyLayerFilter* filter, QvDbDxfFiler* filer, Other other)
{
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == kNameCode)
      filter->setFilterName(filer->readString());
    else if (code != kVersionCode)
      other(code);
  }
  return eOk;
}

} // namespace

// ---- Filters ----

bool QvLyLayerFilter::setFilterName(const QvString& name)
{
  for (const char16_t refused : {u'$', u'#', u'*'}) {
    if (name.findFirstChar(refused) >= 0)
      return false;
  }
  m_name = name;
  return true;
}

void QvLyLayerFilter::appendChild(QvLyLayerFilter* filter)
{
  m_children.emplace_back(filter);
  filter->m_parent = this;
}

void QvLyLayerFilter::removeChild(const QvLyLayerFilter* filter)
{
  const auto found = std::find_if(m_children.begin(), m_children.end(),
                                  [&](const QvSmartPtr<QvLyLayerFilter>& child) { return child.get() == filter; });
  if (found != m_children.end())
    m_children.erase(found);
}

int QvLyLayerFilter::loadFields(QvDbDxfFiler* filer)
{
  return loadFieldsWith(this, filer, [&](int code) {
    if (code == kExpressionCode)
      setExpression(filer->readString());
  });
}

void QvLyLayerFilter::saveFields(QvDbDxfFiler* filer) const
{
  filer->writeInt32(kVersionCode, 1);
  filer->writeString(kNameCode, m_name);
  filer->writeString(kExpressionCode, m_expression);
}

bool QvLyInUseFilter::passes(const QvDbLayerTableRecord* layer) const
{
  return layer && layer->isInUse();
}

bool QvLyLayerGroup::passes(const QvDbLayerTableRecord* layer) const
{
  return layer && std::find(m_layerIds.begin(), m_layerIds.end(), layer->selfId()) != m_layerIds.end();
}

void QvLyLayerGroup::removeLayerId(const QvDbObjectId& id)
{
  const auto found = std::find(m_layerIds.begin(), m_layerIds.end(), id);
  if (found != m_layerIds.end())
    m_layerIds.removeAt(std::uint32_t(found - m_layerIds.begin()));
}

int QvLyLayerGroup::loadFields(QvDbDxfFiler* filer)
{
  return loadFieldsWith(this, filer, [&](int code) {
    if (code == kLayerCode)
      addLayerId(filer->readObjectId());
  });
}

void QvLyLayerGroup::saveFields(QvDbDxfFiler* filer) const
{
  filer->writeInt32(kVersionCode, 1);
  filer->writeString(kNameCode, filterName());
  for (const QvDbObjectId& id : m_layerIds)
    filer->writeObjectId(kLayerCode, id);
}

// ---- The manager ----

int QvLyLayerFilterManagerImpl::loadFilters(QvSmartPtr<QvLyLayerFilter>& root, QvSmartPtr<QvLyLayerFilter>& current)
{
  root = QvLyRootFilter::makeThroughClass();
  if (!root)
    throw QvError(eNotInitializedYet);
  const QvSmartPtr<QvLyLayerFilter> inUse = QvLyInUseFilter::makeThroughClass();
  if (!inUse)
    throw QvError(eNotInitializedYet);
  root->appendChild(inUse.get());
  current = root;
  const QvSmartPtr<QvDbObject> layers = m_database->layerTableId().openObjectOrThrow(kForRead);
  std::vector<QvDbObjectId> path;
  return loadChildren(root.get(), layers.get(), current, path);
}

int QvLyLayerFilterManagerImpl::loadChildren(QvLyLayerFilter* parent, const QvDbObject* owner,
                                             QvSmartPtr<QvLyLayerFilter>& current, std::vector<QvDbObjectId>& path)
{
  const QvDbObjectId extensionId = owner->extensionDictionaryId();
  if (extensionId.isNullId())
    return eOk;
  const QvSmartPtr<QvDbDictionary> extension = dictionaryOf(extensionId.openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbDictionary> storage = dictionaryOf(extension->openEntry(kStorageName, kForRead));
  if (!storage)
    return eOk;
  // A tree deeper than the cap, or an xrecord among its own descendants, is damage.
  if (path.size() >= std::size_t(kMaxDepth))
    throw QvError(eInvalidInput);
  for (const QvDbDictItem& item : storage->entries()) {
    if (item.id.isNullId() || item.id.wasErased())
      continue;
    if (std::find(path.begin(), path.end(), item.id) != path.end())
      throw QvError(eInvalidInput);
    const QvSmartPtr<QvDbObject> object = item.id.openObjectOrThrow(kForRead);
    const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::cast(object.get());
    if (!xrecord)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbXrecord::classDescriptor());
    QvDbXrecDxfFiler filer(xrecord.get(), m_database);
    int code = filer.nextCode();
    bool isCurrent = false;
    if (code == kCurrentCode) {
      isCurrent = filer.readBool();
      code = filer.nextCode();
    }
    if (code != kClassCode)
      continue;
    const QvSmartPtr<QvRxObject> entry = classDictionary()->itemByName(filer.readString());
    if (!entry)
      continue;
    const QvSmartPtr<QvRxClass> filterClass = QvRxClass::cast(entry.get());
    if (!filterClass)
      throw QvError_NotThatKindOfClass(entry->classOf(), QvRxClass::classDescriptor());
    const QvRxObjectPtr made = filterClass->instantiate();
    if (!made)
      continue;
    const QvSmartPtr<QvLyLayerFilter> filter = QvLyLayerFilter::cast(made.get());
    if (!filter)
      throw QvError_NotThatKindOfClass(made->classOf(), QvLyLayerFilter::classDescriptor());
    if (filter->loadFields(&filer) != eOk)
      continue;
    parent->appendChild(filter.get());
    if (isCurrent)
      current = filter;
    path.push_back(item.id);
    const int result = loadChildren(filter.get(), xrecord.get(), current, path);
    path.pop_back();
    if (result != eOk)
      return result;
  }
  return eOk;
}

void QvLyLayerFilterManagerImpl::saveFilters(const QvLyLayerFilter* root, const QvLyLayerFilter* current)
{
  const QvSmartPtr<QvDbObject> layers = m_database->layerTableId().openObjectOrThrow(kForWrite);
  if (const QvDbObjectId extensionId = layers->extensionDictionaryId(); !extensionId.isNullId())
    dictionaryOf(extensionId.openObjectOrThrow(kForWrite))->dropEntryByName(kStorageName);
  saveChildren(root, layers.get(), current, 0);
}

void QvLyLayerFilterManagerImpl::saveChildren(const QvLyLayerFilter* parent, QvDbObject* owner,
                                              const QvLyLayerFilter* current, int depth)
{
  if (depth >= kMaxDepth)
    throw QvError(eInvalidInput);
  owner->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> extension =
      dictionaryOf(owner->extensionDictionaryId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbDictionary> storage = QvDbDictionary::makeObject();
  extension->putEntry(kStorageName, storage.get());
  const auto& children = parent->children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const QvLyLayerFilter* child = children[i].get();
    if (child->isBuiltIn())
      continue;
    const QvSmartPtr<QvDbXrecord> xrecord = QvDbXrecord::makeObject();
    storage->putEntry(QvString(u"*A") + QvString::format(u"%d", int(i)), xrecord.get());
    {
      QvDbXrecDxfFiler filer(xrecord.get(), m_database);
      if (child == current)
        filer.writeBool(kCurrentCode, true);
      filer.writeString(kClassCode, child->classOf()->className());
      child->saveFields(&filer);
    }
    saveChildren(child, xrecord.get(), current, depth + 1);
  }
}
