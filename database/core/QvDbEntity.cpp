#include "database/core/QvDbEntity.h"

#include "database/core/QvDbColor.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvEntityContainer.h"

QV_DEFINE_MEMBERS_WITH(QvDbEntity, QvDbObject, u"AcDbEntity", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))

namespace {

// Owner chains are walked at most this far: a damaged drawing may close them in a circle.
constexpr int kOwnerChainLimit = 1024;

// The word of the colour index nearest to a colour.
std::uint32_t nearestIndexWord(const QvCmColor& color)
{
  EntityColor indexed;
  indexed.assignIndex(color.colorIndex());
  return indexed.word();
}

// The dictionary of the key in the named-objects dictionary, made when missing; null
// when the database has no named-objects dictionary.
QvDbObjectId namedDictionaryId(QvDbDatabase* database, const char16_t* key)
{
  const QvSmartPtr<QvDbDictionary> named(kQvNoCheck,
                                         database->databaseImpl()->namedObjectsDictionaryId.fetchObject(kForRead).get());
  if (!named)
    return QvDbObjectId();
  const QvDbObjectId existing = named->getAt(key);
  if (!existing.isNullId())
    return existing;
  const QvSmartPtr<QvDbDictionary> writable(named->selfId().openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbDictionary> made = QvDbDictionary::makeObject();
  return writable->setAt(key, made.get());
}

}

QvDbObjectId namedColorObjectId(QvDbDatabase* database, const QvCmColor& color)
{
  QvDbObjectId& colorsId = database->databaseImpl()->colorDictionaryId;
  if (colorsId.isNullId() || colorsId.wasErased())
    colorsId = namedDictionaryId(database, kColorDictionaryKey);
  if (colorsId.isNullId())
    return QvDbObjectId();
  const QvString key = color.namesText();
  const QvSmartPtr<QvDbDictionary> colors(colorsId.openObjectOrThrow(kForRead));
  const QvDbObjectId existing = colors->getAt(key);
  if (!existing.isNullId())
    return existing;
  const QvSmartPtr<QvDbDictionary> writable(colorsId.openObjectOrThrow(kForWrite));
  QvSmartPtr<QvDbColor> made = QvDbColor::makeObject();
  made->setColor(color);
  return writable->setAt(key, made.get());
}

namespace {

// The entry of a name in one of the database's dictionaries or tables; the null id when
// the container is missing, the not-that-kind error when the id names another class.
template <class Container>
QvDbObjectId entryOf(const QvDbObjectId& containerId, const QvString& name)
{
  const QvSmartPtr<Container> container(containerId.fetchObject(kForRead).get());
  return container ? container->getAt(name) : QvDbObjectId();
}

}

// ---- The implementation record ----

void QvDbEntityImpl::setModifiedFlag(bool modified)
{
  setStatus(kStatusModified | kStatusGraphicsChanged, modified);
}

void QvDbEntityImpl::adoptDatabaseOf(const QvDbObjectId& id)
{
  if (!database() && !id.isNullId())
    setDatabase(id.databaseOf());
}

QvDbObjectId QvDbEntityImpl::getLayerId()
{
  if (layerId.isNullId() && database())
    layerId = layerZeroRecordId(database());
  return layerId;
}

QvDbObjectId QvDbEntityImpl::getLinetypeId()
{
  if (linetypeId.isNullId() && database())
    linetypeId = byLayerLinetypeId(database());
  return linetypeId;
}

QvDbObjectId QvDbEntityImpl::getMaterialId()
{
  if (!materialId.isNullId() || !database())
    return materialId;
  const QvDbDatabaseImpl* data = database()->databaseImpl();
  switch (materialKind()) {
  case kMaterialByLayer:
    materialId = data->materialByLayerId;
    break;
  case kMaterialByBlock:
    materialId = data->materialByBlockId;
    break;
  case kMaterialGlobal:
    materialId = data->materialGlobalId;
    break;
  default:
    break;
  }
  return materialId;
}

void QvDbEntityImpl::fillDefaultIds()
{
  getLayerId();
  getLinetypeId();
  getMaterialId();
}

void QvDbEntityImpl::setMaterialKind(int kind)
{
  entityFlags = std::uint8_t((entityFlags & ~kEntityMaterialKindBits) | (kind << kEntityMaterialKindShift & kEntityMaterialKindBits));
}

void QvDbEntityImpl::releaseLinks(QvDbNeighbourLinks* links)
{
  if (links && --links->useCount == 0)
    delete links;
}

void QvDbEntityImpl::releaseNeighbourLinks()
{
  releaseLinks(m_links);
  m_links = nullptr;
}

void QvDbEntityImpl::setNeighbourLinks(const QvDbObjectId& previous, const QvDbObjectId& next)
{
  if (previous.isNullId() && next.isNullId()) {
    releaseNeighbourLinks();
    return;
  }
  if (!m_links)
    m_links = new QvDbNeighbourLinks;
  m_links->previous = previous;
  m_links->next = next;
}

void QvDbEntityImpl::assignNeighbourLinks(QvDbNeighbourLinks* links)
{
  if (links)
    ++links->useCount;
  releaseNeighbourLinks();
  m_links = links;
}

QvDbNeighbourLinks* QvDbEntityImpl::takeNeighbourLinks() const
{
  QvDbNeighbourLinks* links = m_links;
  m_links = nullptr;
  return links;
}

// ---- Properties ----

int QvDbEntity::setColor(const QvCmColor& color, bool)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  if (!color.colorName().isEmpty() && d->database()) {
    const QvDbObjectId colorId = namedColorObjectId(d->database(), color);
    if (!colorId.isNullId()) {
      d->color = nearestIndexWord(color);
      d->colorObjectId = colorId;
      return eOk;
    }
  }
  d->color = color.colorWord();
  d->colorObjectId = QvDbObjectId();
  return eOk;
}

EntityColor QvDbEntity::getColor() const
{
  requireReadAccess();
  const QvDbEntityImpl* d = entityImpl();
  if (const QvSmartPtr<QvDbColor> object = QvDbColor::cast(d->colorObjectId.fetchObject(kForRead).get())) {
    const QvCmColor named = object->color();
    QvCmColor trueColor;
    trueColor.setRGB(named.red(), named.green(), named.blue());
    return EntityColor(trueColor.colorWord());
  }
  return EntityColor(d->color);
}

int QvDbEntity::setColorIndex(std::int16_t index, bool)
{
  requireWriteAccess();
  EntityColor indexed;
  indexed.assignIndex(index);
  QvDbEntityImpl* d = entityImpl();
  d->color = indexed.word();
  d->colorObjectId = QvDbObjectId();
  return eOk;
}

int QvDbEntity::setColorById(const QvDbObjectId& colorId, bool)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  d->colorObjectId = colorId;
  if (const QvSmartPtr<QvDbObject> object = colorId.fetchObject(kForRead))
    d->color = nearestIndexWord(QvSmartPtr<QvDbColor>(object)->color());
  return eOk;
}

int QvDbEntity::setTransparency(std::uint32_t transparency, bool)
{
  requireWriteAccess();
  entityImpl()->transparency = transparency;
  return eOk;
}

int QvDbEntity::setPlotStyleByType(int type, const QvDbObjectId& id, bool)
{
  if (type < 0 || type > kPlotStyleById)
    throw QvError(eInvalidInput);
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  d->plotStyleType = std::uint8_t(type);
  if (type == kPlotStyleById)
    d->plotStyleNameId = id;
  return eOk;
}

int QvDbEntity::setPlotStyleByName(const QvString& name, bool doSubents)
{
  requireWriteAccess();
  const QvDbDatabase* database = entityImpl()->database();
  if (!database)
    return eNoDatabase;
  const QvDbObjectId id = entryOf<QvDbDictionary>(database->databaseImpl()->plotStyleNameDictionaryId, name);
  if (id.isNullId())
    return eKeyNotFound;
  return setPlotStyleByType(kPlotStyleById, id, doSubents);
}

int QvDbEntity::setLayerId(const QvDbObjectId& id, bool)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  d->layerId = id;
  d->adoptDatabaseOf(id);
  return eOk;
}

int QvDbEntity::setLayerByName(const QvString& name, bool doSubents)
{
  requireWriteAccess();
  const QvDbDatabase* database = entityImpl()->database();
  if (!database)
    return eNoDatabase;
  const QvDbObjectId id = entryOf<QvDbSymbolTable>(database->databaseImpl()->layerTableId, name);
  if (id.isNullId())
    return eKeyNotFound;
  return setLayerId(id, doSubents);
}

int QvDbEntity::setLinetypeId(const QvDbObjectId& id, bool)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  d->linetypeId = id;
  d->adoptDatabaseOf(id);
  return eOk;
}

int QvDbEntity::setLinetypeByName(const QvString& name, bool doSubents)
{
  requireWriteAccess();
  const QvDbDatabase* database = entityImpl()->database();
  if (!database)
    return eNoDatabase;
  const QvDbObjectId id = entryOf<QvDbSymbolTable>(database->databaseImpl()->linetypeTableId, name);
  if (id.isNullId())
    return eInvalidSymbolTableName;
  return setLinetypeId(id, doSubents);
}

int QvDbEntity::setMaterialId(const QvDbObjectId& id, bool)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  d->materialId = id;
  d->setMaterialKind(kMaterialExplicit);
  d->adoptDatabaseOf(id);
  return eOk;
}

int QvDbEntity::setMaterialByName(const QvString& name, bool doSubents)
{
  requireWriteAccess();
  const QvDbDatabase* database = entityImpl()->database();
  if (!database)
    return eNoDatabase;
  const QvDbObjectId id = entryOf<QvDbDictionary>(database->databaseImpl()->materialDictionaryId, name);
  if (id.isNullId())
    return eInvalidSymbolTableName;
  return setMaterialId(id, doSubents);
}

int QvDbEntity::setLinetypeScale(double scale, bool)
{
  requireWriteAccess();
  entityImpl()->linetypeScale = scale;
  return eOk;
}

int QvDbEntity::setVisibility(int visibility, bool)
{
  requireWriteAccess();
  std::uint8_t& flags = entityImpl()->entityFlags;
  flags = visibility == 1 ? flags | kEntityInvisible : flags & ~kEntityInvisible;
  return eOk;
}

int QvDbEntity::setLineWeight(std::int16_t lineWeight, bool)
{
  requireWriteAccess();
  entityImpl()->lineWeight = lineWeight;
  return eOk;
}

bool QvDbEntity::castsShadows() const
{
  requireReadAccess();
  return !(entityImpl()->entityFlags & kEntityNoCastShadows);
}

void QvDbEntity::setCastsShadows(bool casts)
{
  requireWriteAccess();
  std::uint8_t& flags = entityImpl()->entityFlags;
  flags = casts ? flags & ~kEntityNoCastShadows : flags | kEntityNoCastShadows;
}

bool QvDbEntity::entityTrueQuery() const
{
  requireReadAccess();
  return true;
}

bool QvDbEntity::receivesShadows() const
{
  requireReadAccess();
  return !(entityImpl()->entityFlags & kEntityNoReceivedShadows);
}

void QvDbEntity::setReceivesShadows(bool receives)
{
  requireWriteAccess();
  std::uint8_t& flags = entityImpl()->entityFlags;
  flags = receives ? flags & ~kEntityNoReceivedShadows : flags | kEntityNoReceivedShadows;
}

int QvDbEntity::transformInPlace(const QvGeMatrix4x4&)
{
  return eNotApplicable;
}

int QvDbEntity::transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const
{
  QvSmartPtr<QvDbEntity> clone(cloneObject());
  if (const int result = clone->transformInPlace(matrix))
    return result;
  copy = clone;
  return eOk;
}

QvDbObjectId QvDbEntity::getLayerId() const
{
  requireReadAccess();
  return entityImpl()->getLayerId();
}

QvDbObjectId QvDbEntity::getLinetypeId() const
{
  requireReadAccess();
  return entityImpl()->getLinetypeId();
}

QvDbObjectId QvDbEntity::getMaterialId() const
{
  requireReadAccess();
  return entityImpl()->getMaterialId();
}

QvDbObjectId QvDbEntity::plotStyleNameId() const
{
  requireReadAccess();
  return entityImpl()->plotStyleNameId;
}

int QvDbEntity::plotStyleType() const
{
  requireReadAccess();
  return entityImpl()->plotStyleType;
}

std::int16_t QvDbEntity::colorIndex() const
{
  requireReadAccess();
  return EntityColor(entityImpl()->color).toIndexed();
}

QvCmColor QvDbEntityImpl::fullColor() const
{
  if (const QvSmartPtr<QvDbColor> object = QvDbColor::cast(colorObjectId.fetchObject(kForRead).get()))
    return object->color();
  return QvCmColor::fromWord(color);
}

QvCmColor QvDbEntity::fullColor() const
{
  requireReadAccess();
  return entityImpl()->fullColor();
}

std::uint32_t QvDbEntity::transparency() const
{
  requireReadAccess();
  return entityImpl()->transparency;
}

double QvDbEntity::linetypeScale() const
{
  requireReadAccess();
  return entityImpl()->linetypeScale;
}

std::int16_t QvDbEntity::lineWeight() const
{
  requireReadAccess();
  return entityImpl()->lineWeight;
}

int QvDbEntity::visibility() const
{
  requireReadAccess();
  return (entityImpl()->entityFlags & kEntityInvisible) ? 1 : 0;
}

const QvBinaryData& QvDbEntity::savedGraphics() const
{
  requireReadAccess();
  return entityImpl()->savedGraphics;
}

QvDbObjectId QvDbEntity::blockId() const
{
  const QvDbDatabase* database = owningDatabase();
  const QvDbObjectId blockTable = database ? database->databaseImpl()->blockTableId : QvDbObjectId();
  QvDbObjectId owner = ownerIdChecked();
  for (int step = 0; step < kOwnerChainLimit && !owner.isNullId(); ++step) {
    const QvSmartPtr<QvDbObject> object = owner.fetchObject(kForRead);
    if (!object)
      break;
    // The block records are the records of the block table.
    const QvDbObjectId next = object->ownerIdChecked();
    if (!blockTable.isNullId() && next == blockTable && QvDbSymbolTableRecord::cast(object.get()))
      return owner;
    owner = next;
  }
  return QvDbObjectId();
}

bool QvDbEntity::isInPaperSpace() const
{
  requireReadAccess();
  return entityImpl()->isInPaperSpace();
}

bool QvDbEntityImpl::isInPaperSpace() const
{
  const QvDbObjectId paperSpace = paperSpaceRecordId(database());
  if (paperSpace.isNullId())
    return false;
  const QvDbObjectId modelSpace = modelSpaceRecordId(database());
  QvDbObjectId owner = ownerId();
  for (int step = 0; step < kOwnerChainLimit && !owner.isNullId(); ++step) {
    if (owner == paperSpace)
      return true;
    if (owner == modelSpace)
      return false;
    const QvSmartPtr<QvDbObject> object = owner.fetchObject(kForRead);
    if (!object)
      return false;
    owner = object->ownerIdChecked();
  }
  return false;
}

void QvDbEntity::setPropertiesFrom(const QvDbEntity* other, bool)
{
  requireWriteAccess();
  other->requireReadAccess();
  QvDbEntityImpl* d = entityImpl();
  QvDbEntityImpl* source = other->entityImpl();
  if (!d->database())
    d->setDatabase(source->database());
  d->layerId = source->layerId;
  d->color = source->color;
  d->colorObjectId = source->colorObjectId;
  d->transparency = source->transparency;
  d->linetypeScale = source->linetypeScale;
  d->lineWeight = source->lineWeight;
  d->linetypeId = source->getLinetypeId();
  d->adoptDatabaseOf(d->linetypeId);
  d->plotStyleNameId = source->plotStyleNameId;
  d->plotStyleType = source->plotStyleType;
  d->entityFlags = source->entityFlags;
  d->materialId = source->materialId;
}

int QvDbEntity::setPropertiesFromDatabase(QvDbDatabase* database, bool doSubents)
{
  requireWriteAccess();
  QvDbEntityImpl* d = entityImpl();
  QvDbDatabase* own = d->database();
  if (!own && !database)
    return eNoDatabase;
  if (own && database && own != database)
    return eWrongDatabase;
  QvDbDatabase* source = own ? own : database;
  d->setDatabase(source);
  const QvDbHeaderVariables& header = source->databaseImpl()->header();
  d->layerId = header.CLAYER;
  d->linetypeId = header.CELTYPE;
  d->materialId = header.CMATERIAL;
  d->setMaterialKind(kMaterialExplicit);
  setColor(header.CECOLOR, true);
  d->linetypeScale = header.CELTSCALE;
  // Values outside what the fields hold fall back to the defaults rather than to their
  // low bits.
  d->lineWeight = header.CELWEIGHT >= INT16_MIN && header.CELWEIGHT <= INT16_MAX ? std::int16_t(header.CELWEIGHT) : -1;
  d->plotStyleType = header.CEPSNTYPE >= 0 && header.CEPSNTYPE <= kPlotStyleById ? std::uint8_t(header.CEPSNTYPE) : 0;
  d->plotStyleNameId = header.CEPSNID;
  d->entityFlags = std::uint8_t((d->entityFlags & ~(kEntityInvisible | kEntityShadowBits)) | (header.CSHADOW & kEntityShadowBits));
  return databaseDefaultsHook(source, doSubents);
}

void QvDbEntity::transformXData(const QvGeMatrix4x4& matrix)
{
  requireWriteAccess();
  entityImpl()->transformXData(matrix);
}

QvDbObjectId QvDbEntity::linkedPreviousEntityId() const
{
  const QvDbNeighbourLinks* links = entityImpl()->neighbourLinks();
  return links ? links->previous : QvDbObjectId();
}

QvDbObjectId QvDbEntity::linkedNextEntityId() const
{
  const QvDbNeighbourLinks* links = entityImpl()->neighbourLinks();
  return links ? links->next : QvDbObjectId();
}

void QvDbEntity::replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass)
{
  if (recordClass != QvDbEntity::classDescriptor()) {
    QvDbObject::replayPartialUndo(filer, recordClass);
    return;
  }
  filer->readInt16();
}

namespace {

// The entity of an object that takes part in an entity's identity change.
QvDbEntity* requireEntity(QvDbObject* object)
{
  QvDbEntity* entity = QvDbEntity::cast(object).get();
  if (!entity)
    throw QvError_NotThatKindOfClass(object ? object->classOf() : nullptr, QvDbEntity::classDescriptor());
  return entity;
}

// The record shares the links, which the caller held; the caller's hold goes.
void passNeighbourLinks(QvDbNeighbourLinks* links, QvDbEntityImpl* record)
{
  if (!links)
    return;
  record->assignNeighbourLinks(links);
  QvDbEntityImpl::releaseLinks(links);
}

// A list read as neighbour links becomes the container's array.
void rebuildFromLinks(QvDbEntity* entity)
{
  if (const QvEntityContainer* container = entity->objectImpl()->entityContainer())
    container->convertLinkedList();
}

}

void QvDbEntity::handOverHook(QvDbObject* newObject)
{
  QvDbObject::handOverHook(newObject);
  QvDbEntity* other = requireEntity(newObject);
  passNeighbourLinks(entityImpl()->takeNeighbourLinks(), other->entityImpl());
  rebuildFromLinks(this);
}

void QvDbEntity::idSwapHook(const QvDbObjectId& otherId, bool swapXData, bool swapExtensionDictionaries)
{
  QvDbObject::idSwapHook(otherId, swapXData, swapExtensionDictionaries);
  requireWriteAccess();
  const QvSmartPtr<QvDbObject> opened = otherId.openObjectOrThrow(kForWrite);
  QvDbEntity* other = requireEntity(opened.get());
  QvDbNeighbourLinks* mine = entityImpl()->takeNeighbourLinks();
  passNeighbourLinks(other->entityImpl()->takeNeighbourLinks(), entityImpl());
  passNeighbourLinks(mine, other->entityImpl());
  rebuildFromLinks(this);
  rebuildFromLinks(other);
}

bool QvDbEntity::ownerSetByLoader() const
{
  const QvDbObjectImpl* d = objectImpl();
  const QvDbObjectId owner = d->ownerId();
  return !owner.isNullId() &&
         (owner == modelSpaceRecordId(d->database()) || owner == paperSpaceRecordId(d->database()));
}
