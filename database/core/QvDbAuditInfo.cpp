#include "database/core/QvDbAuditInfo.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvDbSystemServices.h"

#include <cstdarg>

struct QvDbAuditInfo::Record
{
  bool repairs = false;
  std::int32_t objectsAudited = 0;
  std::int32_t errorsFound = 0;
  std::int32_t errorsFixed = 0;
  std::int32_t printLevel = 3;
  MessageRecord lastMessage;
};

QvDbAuditInfo::QvDbAuditInfo()
    : m_record(std::make_unique<Record>())
{
}

QvDbAuditInfo::~QvDbAuditInfo() = default;

bool QvDbAuditInfo::repairsErrors() const
{
  return m_record->repairs;
}

void QvDbAuditInfo::setRepairsErrors(bool repair)
{
  m_record->repairs = repair;
}

std::int32_t QvDbAuditInfo::errorsFound() const
{
  return m_record->errorsFound;
}

std::int32_t QvDbAuditInfo::errorsFixed() const
{
  return m_record->errorsFixed;
}

std::int32_t QvDbAuditInfo::objectsAudited() const
{
  return m_record->objectsAudited;
}

void QvDbAuditInfo::addErrorsFound(std::int32_t count)
{
  m_record->errorsFound += count;
}

void QvDbAuditInfo::addErrorsFixed(std::int32_t count)
{
  m_record->errorsFixed += count;
}

void QvDbAuditInfo::addObjectsAudited(std::int32_t count)
{
  m_record->objectsAudited += count;
}

std::int32_t QvDbAuditInfo::printLevel() const
{
  return m_record->printLevel;
}

void QvDbAuditInfo::setPrintLevel(std::int32_t level)
{
  m_record->printLevel = level;
}

void QvDbAuditInfo::printError(const QvDbObject* object, const QvString& value, const QvString& validation,
                               const QvString& defaultValue)
{
  printError(auditObjectText(object), value, validation, defaultValue);
}

void QvDbAuditInfo::printError(const QvString&, const QvString&, const QvString&, const QvString&)
{
}

void QvDbAuditInfo::printInfo(const QvString&)
{
}

const QvDbAuditInfo::MessageRecord& QvDbAuditInfo::lastMessage() const
{
  return m_record->lastMessage;
}

void QvDbAuditInfo::setLastMessage(const MessageRecord& message)
{
  m_record->lastMessage = message;
}

QvString auditIdText(const QvDbObjectId& id)
{
  if (id.isNullId())
    return u"(0)";
  return id.handleOf().auditText();
}

QvString auditObjectText(const QvDbObject* object)
{
  if (!object)
    return u"Null";
  return object->classOf()->className() + auditIdText(object->objectImpl()->objectId());
}

QvString auditTextOfId(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead, true);
  return object ? auditObjectText(object.get()) : auditIdText(id);
}

QvString auditGeneratedPrefix()
{
  return u"$QVT_AUDIT_GENERATED";
}

QvString auditGeneratedNameForId(const QvDbObjectId& id)
{
  return auditGeneratedPrefix() + u"_" + auditIdText(id);
}

QvString auditUniqueName(std::int32_t number)
{
  return QvString::format(u"%ls_%d", auditGeneratedPrefix().text(), number);
}

QvString auditMessage(const QvDbDatabase* database, int code, ...)
{
  va_list arguments;
  va_start(arguments, code);
  const QvDbHostAppServices* services = database ? database->hostServices() : nullptr;
  QvString text = services ? services->messageForCodeV(code, &arguments)
                           : errorMessageServices().messageTextV(code, &arguments);
  va_end(arguments);
  return text;
}

void reportRepair(QvDbAuditInfo* info, const QvDbObjectId& id, const QvString& value, const QvString& validation,
                  const QvString& fix, bool fixed)
{
  if (!info) {
    warnHostAboutObject(id.databaseOf(), id, value + u" " + fix);
    return;
  }
  info->addErrorsFound(1);
  if (fixed)
    info->addErrorsFixed(1);
  info->printError(id.fetchObject(kForRead, true).get(), value, validation, fix);
}
