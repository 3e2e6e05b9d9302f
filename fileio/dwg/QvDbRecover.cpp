#include "fileio/dwg/QvDbRecover.h"

#include "runtime/QvError.h"
#include "runtime/QvStreamBuf.h"

#include <algorithm>

void QvDbRecover::keepRecoverAudit(QvDbAuditInfo* audit)
{
  if (!audit)
    throw QvError(eNullObjectPointer);
  m_audit = audit;
}

void QvDbRecover::beginRecover(QvDbDatabase* database)
{
  m_recovered = database;
  if (m_audit) {
    m_audit->setRepairsErrors(true);
    reportInfo(message(kRecoverStart));
  }
}

void QvDbRecover::reportFinding(const QvString& finding, const QvString& validation, const QvString& action)
{
  ++m_errorCount;
  if (!m_audit)
    return;
  m_audit->addErrorsFound(1);
  m_audit->printError(message(kRecoverDwgFile), finding, validation, action);
}

void QvDbRecover::reportObjectFinding(const QvDbObject* object, const QvString& finding, const QvString& validation,
                                      const QvString& action)
{
  ++m_errorCount;
  if (!m_audit)
    return;
  m_audit->addErrorsFound(1);
  m_audit->printError(object, finding, validation, action);
}

void QvDbRecover::reportInfo(const QvString& text)
{
  if (m_audit)
    m_audit->printInfo(text);
}

std::uint32_t QvDbRecover::recordSizeWithin(std::uint32_t size, std::uint64_t room, const QvString& finding)
{
  constexpr std::uint64_t kCheckSize = 2;
  if (size + kCheckSize <= room)
    return size;
  reportFinding(finding, QvString(), message(kRecoverResize));
  if (room <= kCheckSize)
    throw QvError(eDwgNeedsRecovery);
  return std::uint32_t(room - kCheckSize);
}

const std::vector<std::uint8_t>& QvDbRecover::fileBytes(QvStreamBuf* stream)
{
  if (m_fileRead)
    return m_fileBytes;
  const std::uint32_t size = stream->size();
  if (size == 0) {
    reportFinding(message(kRecoverFileTooShort), QvString(), message(kRecoverFailed));
    throw QvError(eRecoveryFailed);
  }
  const std::uint32_t position = stream->position();
  m_fileBytes.resize(size);
  stream->moveTo(0, kSeekFromStart);
  stream->readBlock(m_fileBytes.data(), size);
  stream->moveTo(std::int32_t(position < size ? position : 0), kSeekFromStart);
  m_fileRead = true;
  return m_fileBytes;
}

std::uint32_t QvDbRecover::findSentinel(QvStreamBuf* stream, const std::uint8_t* pattern, std::uint32_t length)
{
  const std::vector<std::uint8_t>& bytes = fileBytes(stream);
  const auto found = std::search(bytes.begin(), bytes.end(), pattern, pattern + length);
  return found == bytes.end() ? 0 : std::uint32_t(found - bytes.begin());
}

bool QvDbRecover::checkAddress(QvStreamBuf* stream, std::uint32_t address, const QvString& name)
{
  if (address != 0 && address < fileBytes(stream).size())
    return true;
  reportFinding(message(kRecoverAddress, name.text(), address), QvString(), message(kRecoverSkip));
  return false;
}
