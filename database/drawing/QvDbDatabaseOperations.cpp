#include "database/drawing/QvDbDatabase.h"

#include "database/conversion/QvDbIdMapping.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/drawing/QvDbStandardNames.h"
#include "objects/aux/QvDbDictionaryVar.h"

namespace {

// The view kinds of the orthographic UCS origins, 1 to 6.
using UcsOrigins = QvGePoint3d QvDbHeaderVariables::*[6];
constexpr UcsOrigins kModelUcsOrigins = {&QvDbHeaderVariables::UCSORGTOP,   &QvDbHeaderVariables::UCSORGBOTTOM,
                                         &QvDbHeaderVariables::UCSORGFRONT, &QvDbHeaderVariables::UCSORGBACK,
                                         &QvDbHeaderVariables::UCSORGLEFT,  &QvDbHeaderVariables::UCSORGRIGHT};
constexpr UcsOrigins kPaperUcsOrigins = {&QvDbHeaderVariables::PUCSORGTOP,   &QvDbHeaderVariables::PUCSORGBOTTOM,
                                         &QvDbHeaderVariables::PUCSORGFRONT, &QvDbHeaderVariables::PUCSORGBACK,
                                         &QvDbHeaderVariables::PUCSORGLEFT,  &QvDbHeaderVariables::PUCSORGRIGHT};

QvGePoint3d originForView(const QvDbHeaderVariables& header, const UcsOrigins& origins, std::int32_t viewKind)
{
  if (viewKind < 1 || viewKind > 6)
    throw QvError(eInvalidInput);
  return header.*origins[viewKind - 1];
}

// Records pairs of a root mapping, each as cloned and in its place already.
class RootMapper
{
public:
  explicit RootMapper(QvDbIdMapping& mapping)
      : m_mapping(mapping)
  {
  }

  void map(const QvDbObjectId& source, const QvDbObjectId& destination)
  {
    m_mapping.assign(QvDbIdPair{source, destination, true, true});
  }
  // A pair of the rows that need both ids present and not erased.
  void mapPresent(const QvDbObjectId& source, const QvDbObjectId& destination)
  {
    if (!source.wasErased() && !destination.wasErased())
      map(source, destination);
  }

private:
  QvDbIdMapping& m_mapping;
};

QvDbObjectId namedEntry(const QvDbDatabase* database, const char16_t* key)
{
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  return named->findEntryId(key);
}

QvDbObjectId defaultEntryOf(const QvDbObjectId& dictionaryId, bool required)
{
  const QvSmartPtr<QvDbObject> object = dictionaryId.fetchObject(kForRead);
  if (!object)
    return QvDbObjectId();
  const QvSmartPtr<QvDbDictionaryWithDefault> dictionary = QvDbDictionaryWithDefault::cast(object.get());
  if (!dictionary) {
    if (required)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbDictionaryWithDefault::classDescriptor());
    return QvDbObjectId();
  }
  return dictionary->defaultEntryId();
}

}

QvString QvDbDatabase::drawingFilePath() const
{
  return m_data->fileName;
}

bool QvDbDatabase::hasFlag10() const
{
  return m_data->hasUndoFlag(kDatabaseReadsExtraRecord);
}

void QvDbDatabase::setSecurityRecord(const QvDbSecurityRecord& record)
{
  m_data->securityRecord = record;
}

const QvDbSecurityRecord& QvDbDatabase::securityRecord() const
{
  return m_data->securityRecord;
}

QvGePoint3d QvDbDatabase::ucsOriginForView(std::int32_t viewKind) const
{
  return originForView(m_data->header(), kModelUcsOrigins, viewKind);
}

QvGePoint3d QvDbDatabase::paperUcsOriginForView(std::int32_t viewKind) const
{
  return originForView(m_data->header(), kPaperUcsOrigins, viewKind);
}

QvSmartPtr<QvDbDictionaryVar> QvDbDatabase::dictionaryVariable(const QvString& name, int mode)
{
  QvSmartPtr<QvDbDictionary> named(namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  QvSmartPtr<QvDbDictionary> variables(named->openEntry(kVariableDictionaryKey, kForRead));
  QvSmartPtr<QvDbDictionaryVar> variable;
  if (variables)
    variable = QvSmartPtr<QvDbDictionaryVar>(variables->openEntry(name, mode));
  if (variable || mode != kForWrite)
    return variable;
  if (!variables) {
    variables = QvDbDictionary::makeObject();
    named->upgradeFromNotifyForWrite();
    named->putEntry(kVariableDictionaryKey, variables.get());
  }
  else {
    variables->upgradeFromNotifyForWrite();
  }
  variable = QvDbDictionaryVar::makeObject();
  variables->putEntry(name, variable.get());
  return variable;
}

void QvDbDatabase::setXrefLoadMapping(QvDbIdMapping* mapping)
{
  QvDbDatabaseImpl* d = databaseImpl();
  d->xrefLoadMapping = mapping;
  d->xrefLoadBlockId = mapping ? mapping->xrefBlockId() : QvDbObjectId();
}

void QvDbDatabase::mapDatabaseRoots(QvDbIdMapping& mapping)
{
  QvDbDatabase* source = mapping.sourceDatabase();
  QvDbDatabase* destination = mapping.destinationDatabase();
  if (source == destination || !destination)
    return;
  if (!source)
    throw QvError(eNoDatabase);
  QvDbIdPair databasePair;
  databasePair.key = source->objectImpl()->objectId();
  if (mapping.lookup(databasePair) && databasePair.isCloned)
    return;

  RootMapper roots(mapping);
  roots.map(source->layerTableId(), destination->layerTableId());
  roots.map(source->layerZeroId(), destination->layerZeroId());
  const QvDbObjectId defpoints = source->defpointsLayerId(false);
  if (!defpoints.wasErased())
    roots.mapPresent(defpoints, destination->defpointsLayerId(true));
  roots.map(source->blockTableId(), destination->blockTableId());
  roots.map(source->modelSpaceRecordId(), destination->modelSpaceRecordId());
  // Clones of this kind keep the paper space of their destination to themselves.
  if (mapping.deepCloneContext() != 11)
    roots.map(source->paperSpaceRecordId(), destination->paperSpaceRecordId());
  roots.map(source->linetypeTableId(), destination->linetypeTableId());
  roots.map(source->continuousLinetypeId(), destination->continuousLinetypeId());
  roots.map(source->byBlockLinetypeId(), destination->byBlockLinetypeId());
  roots.map(source->byLayerLinetypeId(), destination->byLayerLinetypeId());
  roots.map(source->dimStyleTableId(), destination->dimStyleTableId());
  roots.map(source->regAppTableId(), destination->regAppTableId());
  roots.map(source->regAppAcadId(), destination->regAppAcadId());
  roots.map(source->textStyleTableId(), destination->textStyleTableId());
  roots.map(source->viewTableId(), destination->viewTableId());
  roots.map(source->viewportTableId(), destination->viewportTableId());
  roots.map(source->ucsTableId(), destination->ucsTableId());
  roots.map(source->namedObjectsDictionaryId(), destination->namedObjectsDictionaryId());

  // The standard dictionaries the source has; the destination's are made when missing.
  using DictionaryGetter = QvDbObjectId (QvDbDatabase::*)(bool) const;
  for (DictionaryGetter getter : {&QvDbDatabase::groupDictionaryId, &QvDbDatabase::layoutDictionaryId,
                                  &QvDbDatabase::plotSettingsDictionaryId, &QvDbDatabase::plotStyleNameDictionaryId,
                                  &QvDbDatabase::mlineStyleDictionaryId}) {
    const QvDbObjectId sourceDictionary = (source->*getter)(false);
    if (!sourceDictionary.wasErased())
      roots.mapPresent(sourceDictionary, (destination->*getter)(true));
  }
  const QvDbObjectId sourceNormal = defaultEntryOf(source->plotStyleNameDictionaryId(false), false);
  if (!sourceNormal.isNullId())
    roots.mapPresent(sourceNormal, defaultEntryOf(destination->plotStyleNameDictionaryId(true), true));
  // Dictionaries mapped only when both databases have them.
  for (const char16_t* key : {kImageDictionaryKey, kColorDictionaryKey, kMaterialDictionaryKey, kTableStyleDictionaryKey})
    roots.mapPresent(namedEntry(source, key), namedEntry(destination, key));

  databasePair.value = destination->objectImpl()->objectId();
  roots.map(databasePair.key, databasePair.value);
}
