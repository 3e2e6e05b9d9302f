#include "fileio/dwg/QvDwgR18FileLoader.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDwgVersion.h"
#include "fileio/QvDrawingFileError.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgStream.h"
#include "objects/aux/QvDbSummaryInfo.h"

#include <cstring>

QV_DEFINE_MEMBERS(QvDwgR18FileLoader, QvDwgFileLoader, u"QvDwgR18FileLoader")

namespace {

constexpr std::uint32_t kReleaseNameSize = 6;

// The security section of a drawing saved with security settings: three words (0x0C, 0
// and a mark), the cryptographic provider's id and its name (a byte count, the bytes),
// the algorithm id, the key length, then the encrypted test data (a byte count, the
// bytes). The record keeps the flags of the file header, the provider's id and name, the
// algorithm id and the key length; the password and the signature's texts are not in
// the file.
QvDbSecurityRecord readSecurityRecord(const std::vector<std::uint8_t>& section, std::uint32_t flags, int codePage)
{
  QvDwgStream in;
  in.attachBuffer(section.data(), std::uint32_t(section.size()));
  in.readRawLong();
  in.readRawLong();
  in.readRawLong();
  QvDbSecurityRecord record;
  record.firstWord = std::int32_t(flags);
  record.secondWord = std::int32_t(in.readRawLong());
  const std::uint32_t nameSize = in.readRawLong();
  if (nameSize > in.bitsRemaining() / 8)
    throw QvError(eDwgNeedsRecovery);
  if (nameSize != 0) {
    std::vector<char> name(nameSize);
    in.readRawBytes(name.data(), nameSize);
    const std::size_t length = strnlen(name.data(), nameSize);
    record.secondText = length ? QvString(name.data(), int(length), codePage) : QvString();
  }
  record.thirdWord = std::int32_t(in.readRawLong());
  record.fourthWord = std::int32_t(in.readRawLong());
  return record;
}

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
  m_container = openDwgPagedContainer(file, readsDamagedPages());
  const QvDwgPagedContainer& paged = *m_container;
  applyFileHeader(version, paged.maintenanceVersion(), paged.writerRelease(), paged.writerMaintenance(),
                  paged.codePage());
  m_previewAddress = paged.previewAddress();
  const std::vector<std::uint8_t> security = readSection("AcDb:Security", true);
  if (!security.empty())
    database()->setSecurityRecord(readSecurityRecord(security, paged.securityFlags(), paged.codePage()));
  const auto readPart = [&](const char* name, const std::function<void(const std::vector<std::uint8_t>&)>& read) {
    readFilePart(name, m_container->sectionAddress(name), [&] { read(readSection(name)); });
  };
  readPart("AcDb:Header", [&](const std::vector<std::uint8_t>& bytes) { readHeaderSection(bytes); });
  readPart("AcDb:Classes", [&](const std::vector<std::uint8_t>& bytes) { readClassesSection(bytes); });
  m_objects = readSection(kObjectsSection);
  readPart("AcDb:Handles", [&](const std::vector<std::uint8_t>& bytes) { readObjectMap(bytes, m_objects.size()); });
  readTemplate(readSection("AcDb:Template", true));
  readSummaryInfo(paged);
}

void QvDwgR18FileLoader::readSummaryInfo(const QvDwgPagedContainer& paged)
{
  QvDwgSummaryInfo summary;
  try {
    summary = readContainerSummaryInfo(paged);
  }
  catch (const QvError& error) {
    // The drawing reads without its properties.
    warnHostForCode(database(), error.resultCode(), QvDbObjectId());
    return;
  }
  QvDbDatabaseSummaryInfo* info = databaseSummaryInfo(database());
  info->setTitle(summary.title);
  info->setSubject(summary.subject);
  info->setAuthor(summary.author);
  info->setKeywords(summary.keywords);
  info->setComments(summary.comments);
  info->setLastSavedBy(summary.lastSavedBy);
  info->setRevisionNumber(summary.revisionNumber);
  info->setHyperlinkBase(summary.hyperlinkBase);
  for (const auto& [key, value] : summary.customProperties)
    info->addCustomSummaryInfo(key, value);
}

std::vector<std::uint8_t> QvDwgR18FileLoader::readSection(const char* name, bool optional)
{
  std::vector<std::uint8_t> section =
      readGivingDamageReason([&] { return m_container->readSection(name, optional); },
                             [&] { return m_container->sectionAddress(name); }, kSectionDamagedMessage, name);
  noteDamagedPages(m_container->takeDamagedPages());
  return section;
}

std::uint64_t QvDwgR18FileLoader::recordFileAddress(std::uint64_t) const
{
  return m_container->sectionAddress(kObjectsSection);
}

std::vector<std::uint8_t> QvDwgR18FileLoader::vbaProjectSection()
{
  return readSection("AcDb:VBAProject", true);
}

std::vector<std::uint8_t> QvDwgR18FileLoader::readObjectRecord(std::uint64_t offset)
{
  return recordIn(m_objects, offset);
}

std::span<const std::uint8_t> QvDwgR18FileLoader::recordArea()
{
  return m_objects;
}
