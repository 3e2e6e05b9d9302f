#include "fileio/dwg/QvDwgR18FileLoader.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"

QV_DEFINE_MEMBERS(QvDwgR18FileLoader, QvDwgFileLoader, u"QvDwgR18FileLoader")

namespace {

constexpr std::uint32_t kReleaseNameSize = 6;

}

int QvDwgR18FileLoader::formatVersion() const
{
  return kDwgVersionAC1018;
}

void QvDwgR18FileLoader::readFileStructure()
{
  char release[kReleaseNameSize + 1] = {};
  if (stream()->size() < kReleaseNameSize)
    throw QvError(eEndOfFile);
  stream()->toStart();
  stream()->readBlock(release, kReleaseNameSize);
  const int version = dwgVersionFromName(release);
  if (version != dwgVersion() || version != formatVersion())
    throw QvError(eInvalidDwgVersion);
  // The container checks its pages itself: it reads the file past the running CRC.
  QvStreamBuf* file = stream();
  if (const auto crc = crc16StreamOf(); crc && crc->wrapped())
    file = crc->wrapped();
  m_container = openDwgPagedContainer(file);
  const QvDwgPagedContainer& paged = *m_container;
  applyFileHeader(version, paged.maintenanceVersion(), paged.writerRelease(), paged.writerMaintenance(),
                  paged.codePage());
  m_previewAddress = paged.previewAddress();
  readHeaderSection(paged.readSection("AcDb:Header"));
  readClassesSection(paged.readSection("AcDb:Classes"));
  m_objects = paged.readSection("AcDb:AcDbObjects");
  readObjectMap(paged.readSection("AcDb:Handles"), m_objects.size());
  readTemplate(paged.readSection("AcDb:Template", true));
}

std::vector<std::uint8_t> QvDwgR18FileLoader::readObjectRecord(std::uint64_t offset)
{
  if (offset == 0 || offset >= m_objects.size())
    throw QvError(eDwgNeedsRecovery);
  return checkedRecord(m_objects.data() + offset, m_objects.size() - std::size_t(offset));
}
