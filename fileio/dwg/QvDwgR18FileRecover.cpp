#include "fileio/dwg/QvDwgR18FileRecover.h"

#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_MEMBERS(QvDwgR18FileRecover, QvDwgR18FileLoader, u"QvDwgR18FileRecover")

void QvDwgR18FileRecover::setAuditInfo(QvDbAuditInfo* info)
{
  keepRecoverAudit(info);
  QvDwgR18FileLoader::setAuditInfo(info);
}

void QvDwgR18FileRecover::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  beginRecover(database);
  QvDwgR18FileLoader::attachDatabase(database, meter);
  for (const MapEntry& entry : objectMap())
    m_idOfOffset.emplace(entry.address, entry.id);
}

QvSmartPtr<QvDbObject> QvDwgR18FileRecover::loadObjectAt(std::uint64_t offset)
{
  try {
    return QvDwgR18FileLoader::loadObjectAt(offset);
  } catch (const QvError&) {
    const auto found = m_idOfOffset.find(offset);
    const QvDbObjectId id = found == m_idOfOffset.end() ? QvDbObjectId() : found->second;
    reportFinding(message(kRecoverInvalidData, auditIdText(id).text()), QvString(), message(kRecoverRemoved));
    if (!id.isNullId()) {
      QvIdStub* stub = id.stub();
      stub->object = nullptr;
      stub->flags = (stub->flags & ~kStubInFile) | kStubLost | kStubErased;
    }
  }
  return nullptr;
}

void QvDwgR18FileRecover::finish()
{
  QvDwgR18FileLoader::finish();
  endRecover();
}

void QvDwgR18FileRecover::endRecover()
{
  reportInfo(message(kRecoverTotalErrors, errorCount()));
}
