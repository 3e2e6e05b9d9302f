#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

#include <cstdint>
#include <memory>

class QvDbDatabase;
class QvDbObject;

// The reporting object of an audit: whether found errors are repaired, the counts of
// objects audited and of errors found and fixed, and the output of each finding as four
// texts (name, value, validation, default). A host derives from it to show or log the
// findings; the counts only grow.
class QvDbAuditInfo
{
public:
  // The last message a host kept.
  struct MessageRecord
  {
    QvString name;
    QvString value;
    QvString validation;
    QvString defaultValue;
    bool isError = false;
  };

  QvDbAuditInfo();
  QvDbAuditInfo(const QvDbAuditInfo&) = delete;
  QvDbAuditInfo& operator=(const QvDbAuditInfo&) = delete;
  virtual ~QvDbAuditInfo();

  bool repairsErrors() const;
  void setRepairsErrors(bool repair);
  std::int32_t errorsFound() const;
  std::int32_t errorsFixed() const;
  std::int32_t objectsAudited() const;
  void addErrorsFound(std::int32_t count);
  void addErrorsFixed(std::int32_t count);
  void addObjectsAudited(std::int32_t count);
  // How much a host shows; 3 at construction, read by no check.
  std::int32_t printLevel() const;
  void setPrintLevel(std::int32_t level);

  // A finding about an object: its name is auditObjectText of the object.
  virtual void printError(const QvDbObject* object, const QvString& value, const QvString& validation,
                          const QvString& defaultValue);
  // A finding under a name; the base shows nothing.
  virtual void printError(const QvString& name, const QvString& value, const QvString& validation,
                          const QvString& defaultValue);
  // The closing summary lines; the base shows nothing.
  virtual void printInfo(const QvString& text);
  virtual const MessageRecord& lastMessage() const;
  virtual void setLastMessage(const MessageRecord& message);

private:
  struct Record;
  std::unique_ptr<Record> m_record;
};

// A repair of the object of the id: with an audit, one error found (and fixed when
// fixed is set) with its value, validation and fix texts; without one, the value and the
// fix as a warning to the host.
void reportRepair(QvDbAuditInfo* info, const QvDbObjectId& id, const QvString& value, const QvString& validation,
                  const QvString& fix, bool fixed = true);

// A repair made while a file is read, of the object named: one error found and fixed of
// a recovering load's audit when there is one, else the warning given.
template <class Warn>
void reportReadRepair(QvDbAuditInfo* audit, const QvString& name, const QvString& value, const QvString& validation,
                      const QvString& fix, Warn warn)
{
  if (!audit) {
    warn();
    return;
  }
  audit->addErrorsFound(1);
  audit->addErrorsFixed(1);
  audit->printError(name, value, validation, fix);
}

// "(0)" for the null id, else the handle in hexadecimal between parentheses.
QvString auditIdText(const QvDbObjectId& id);
// "Null" for no object, else its class name followed by auditIdText of its id.
QvString auditObjectText(const QvDbObject* object);
// The object's text when its id opens (erased objects included), else the id's text.
QvString auditTextOfId(const QvDbObjectId& id);
// Names of records that repairs create.
QvString auditGeneratedPrefix();
QvString auditGeneratedNameForId(const QvDbObjectId& id);
QvString auditUniqueName(std::int32_t number);
// The text of an audit message number from the database's host services (the system's
// messages without them), formatted with the arguments.
QvString auditMessage(const QvDbDatabase* database, int code, ...);
