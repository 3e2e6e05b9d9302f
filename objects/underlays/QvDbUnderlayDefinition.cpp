#include "objects/underlays/QvDbUnderlayDefinition.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"

QV_DEFINE_RTTI_MEMBERS(QvDbUnderlayItem, QvRxObject, u"QvDbUnderlayItem")
QV_DEFINE_RTTI_MEMBERS(QvDbUnderlayFile, QvRxObject, u"QvDbUnderlayFile")
QV_DEFINE_RTTI_MEMBERS(QvDbUnderlayHostPE, QvRxObject, u"QvDbUnderlayHostPE")
QV_DEFINE_MEMBERS_WITH(QvDbUnderlayDefinition, QvDbObject, u"AcDbUnderlayDefinition", nullptr,
                       (QvClassFilingData{26, 0, 0x481, u"UNDERLAYDEFINITION", u"ObjectDBX Classes"}))
QV_DEFINE_MEMBERS_WITH(QvDbDwfDefinition, QvDbUnderlayDefinition, u"AcDbDwfDefinition",
                       &QvDbDwfDefinition::createInstance,
                       (QvClassFilingData{26, 0, 0x481, u"DWFDEFINITION", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDwfDefinition, QvDbDwfDefinitionImpl)
QV_DEFINE_MEMBERS_WITH(QvDbDgnDefinition, QvDbUnderlayDefinition, u"AcDbDgnDefinition",
                       &QvDbDgnDefinition::createInstance,
                       (QvClassFilingData{26, 0, 0x481, u"DGNDEFINITION", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbDgnDefinition, QvDbDgnDefinitionImpl)

namespace {

constexpr const char16_t* kDefinitionMarker = u"AcDbUnderlayDefinition";
// The loader's class has no extension attached to the definition's class.
constexpr int kNoUnderlayLoader = 131;

} // namespace

QvString QvDbUnderlayDefinition::sourceFileName() const
{
  requireReadAccess();
  return impl()->sourceFileName;
}

void QvDbUnderlayDefinition::setSourceFileName(const QvString& name)
{
  requireWriteAccess();
  impl()->sourceFileName = name;
}

QvString QvDbUnderlayDefinition::itemName() const
{
  requireReadAccess();
  return impl()->itemName;
}

void QvDbUnderlayDefinition::setItemName(const QvString& name)
{
  requireWriteAccess();
  impl()->itemName = name;
}

QvString QvDbUnderlayDefinition::resolvedFilePath() const
{
  requireReadAccess();
  QvDbUnderlayDefinitionImpl* d = impl();
  if (!d->resolvedPath.isEmpty())
    return d->resolvedPath;
  QvDbDatabase* drawing = d->database();
  if (!drawing)
    throw QvError(eNoDatabase);
  const QvDbHostAppServices* host = drawing->hostServices();
  // An empty answer is kept too, and searched again on the next call.
  d->resolvedPath = host ? host->locateFile(d->sourceFileName, drawing, kFindUnderlayFile) : QvString();
  return d->resolvedPath;
}

int QvDbUnderlayDefinition::load(const QvString& password) const
{
  requireReadAccess();
  const QvSmartPtr<QvDbUnderlayHostPE> loader = QvDbUnderlayHostPE::cast(this);
  if (!loader)
    return kNoUnderlayLoader;
  QvSmartPtr<QvDbUnderlayFile> file;
  if (const int result = loader->load(resolvedFilePath(), password, file))
    return result;
  QvDbUnderlayDefinitionImpl* d = impl();
  d->loadedItem = file ? file->item(d->itemName) : QvSmartPtr<QvDbUnderlayItem>();
  return d->loadedItem ? eOk : eKeyNotFound;
}

bool QvDbUnderlayDefinition::isLoaded() const
{
  requireReadAccess();
  return bool(impl()->loadedItem);
}

QvSmartPtr<QvDbUnderlayItem> QvDbUnderlayDefinition::loadedItemRef() const
{
  requireReadAccess();
  return impl()->loadedItem;
}

int QvDbUnderlayDefinition::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbUnderlayDefinitionImpl* d = impl();
  d->sourceFileName = filer->readString();
  d->itemName = filer->readString();
  return eOk;
}

void QvDbUnderlayDefinition::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDwgData(filer);
  filer->writeString(impl()->sourceFileName);
  filer->writeString(impl()->itemName);
}

int QvDbUnderlayDefinition::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  if (!filer->atSubclass(kDefinitionMarker))
    return eOk;
  QvDbUnderlayDefinitionImpl* d = impl();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 1:
      d->sourceFileName = filer->readString();
      break;
    case 2:
      d->itemName = filer->readString();
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbUnderlayDefinition::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kDefinitionMarker);
  filer->writeString(1, impl()->sourceFileName);
  filer->writeString(2, impl()->itemName);
}
