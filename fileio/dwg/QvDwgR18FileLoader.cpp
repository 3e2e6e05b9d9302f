#include "fileio/dwg/QvDwgR18FileLoader.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"

QV_DEFINE_MEMBERS(QvDwgR18FileLoader, QvDwgFileLoader, u"QvDwgR18FileLoader")

namespace {

constexpr std::uint32_t kReleaseNameSize = 6;

}

void QvDwgR18FileLoader::readFileStructure()
{
  char release[kReleaseNameSize + 1] = {};
  if (stream()->size() < kReleaseNameSize)
    throw QvError(eEndOfFile);
  stream()->toStart();
  stream()->readBlock(release, kReleaseNameSize);
  const int version = dwgVersionFromName(release);
  if (version != dwgVersion() || version != kDwgVersionAC1018)
    throw QvError(eInvalidDwgVersion);
  m_container.open(stream());
  applyFileHeader(version, m_container.maintenanceVersion(), m_container.writerRelease(),
                  m_container.writerMaintenance(), m_container.codePage());
  m_previewAddress = m_container.previewAddress();
  readHeaderSection(m_container.readSection("AcDb:Header"));
  readClassesSection(m_container.readSection("AcDb:Classes"));
  m_objects = m_container.readSection("AcDb:AcDbObjects");
  readObjectMap(m_container.readSection("AcDb:Handles"), m_objects.size());
  readTemplate(m_container.readSection("AcDb:Template", true));
}

std::vector<std::uint8_t> QvDwgR18FileLoader::readObjectRecord(std::uint64_t offset)
{
  if (offset == 0 || offset >= m_objects.size())
    throw QvError(eDwgNeedsRecovery);
  return checkedRecord(m_objects.data() + offset, m_objects.size() - std::size_t(offset));
}
