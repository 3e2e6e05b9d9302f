#include "objects/aux/QvDbKeptObjects.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "entities/QvDbLoadChecks.h"

#include <algorithm>
#include <vector>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbVbaProject, QvDbObject, 81)
QV_DEFINE_DB_FACTORY(QvDbVbaProject, QvDbVbaProjectImpl)
QV_DEFINE_MEMBERS_WITH(CAseDLPNTableRecord, QvDbObject, u"CAseDLPNTableRecord", &CAseDLPNTableRecord::createInstance,
                       (QvClassFilingData{19, 0, 1, u"OBJECT_PTR", u"ASE-LPNTableRecord"}))
QV_DEFINE_DB_FACTORY(CAseDLPNTableRecord, QvDbObjectImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbLongTransaction, QvDbObject, 76)
QV_DEFINE_DB_FACTORY(QvDbLongTransaction, QvDbObjectImpl)

namespace {

constexpr const char16_t* kVbaProjectMarker = u"AcDbVbaProject";

// Files of the 2004 format and later keep the project's bytes in their own section.
bool bytesInSection(const QvDbDwgFiler* filer)
{
  return filer->filerKind() == kFileFiler && filer->dwgVersion() > kDwgR2000;
}

} // namespace

QvBinaryData QvDbVbaProject::projectData() const
{
  requireReadAccess();
  return vbaImpl()->projectData;
}

void QvDbVbaProject::setProjectData(const QvBinaryData& bytes)
{
  requireWriteAccess();
  vbaImpl()->projectData = bytes;
}

int QvDbVbaProject::readDwgData(QvDbDwgFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvBinaryData& bytes = vbaImpl()->projectData;
  bytes.clear();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), bytesInSection(filer) ? 0 : 8);
  if (!bytesInSection(filer)) {
    filer->readBinary(bytes, count);
    return eOk;
  }
  // The loader reads the file's section; the project keeps as many of its bytes as
  // the record counts, never more than the section holds.
  QvDbFilerController* loader = filer->controller();
  const std::vector<std::uint8_t> section = loader ? loader->vbaProjectSection() : std::vector<std::uint8_t>();
  const std::size_t kept = std::min(section.size(), std::size_t(count));
  bytes.setLength(std::uint32_t(kept));
  std::copy_n(section.begin(), kept, bytes.writableData());
  return eOk;
}

void QvDbVbaProject::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDwgData(filer);
  const QvBinaryData& bytes = vbaImpl()->projectData;
  filer->writeInt32(std::int32_t(bytes.length()));
  if (!bytesInSection(filer) && !bytes.isEmpty())
    filer->writeBytes(bytes.dataOrNull(), bytes.length());
}

int QvDbVbaProject::readDxfData(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kVbaProjectMarker))
    return eOk;
  QvBinaryData& bytes = vbaImpl()->projectData;
  bytes.clear();
  // Every other group, the count among them, is passed over.
  while (!filer->atFieldsEnd()) {
    if (filer->nextCode() != 310)
      continue;
    QvBinaryData chunk;
    filer->readBinaryChunk(chunk);
    for (const std::uint8_t byte : chunk)
      bytes.append(byte);
  }
  return eOk;
}

void QvDbVbaProject::writeDxf(QvDbDxfFiler* filer) const
{
  if (filer->dwgVersion() < kDwgAC1500)
    return;
  QvDbObject::writeDxf(filer);
}

void QvDbVbaProject::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  const QvBinaryData& bytes = vbaImpl()->projectData;
  filer->writeSubclassMarker(kVbaProjectMarker);
  filer->writeInt32(90, std::int32_t(bytes.length()));
  filer->writeBinaryData(310, bytes);
}
