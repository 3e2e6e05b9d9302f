#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "objects/values/QvValue.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QvDbFieldImpl : public QvDbObjectImpl
{
public:
  QvDbFieldImpl();

  QvString evaluatorId;
  QvString fieldCode;
  // The fields whose texts the code takes, owned by this one.
  std::vector<QvDbObjectId> childIds;
  // The objects the code refers to.
  std::vector<QvDbObjectId> objectIds;
  QvString format;
  std::int32_t evaluationOptions = 0;
  std::int32_t filingOptions = 1;
  std::int32_t state = 4;
  std::int32_t evaluationStatus = 1;
  std::int32_t errorCode = 0;
  QvString errorMessage;
  QvSmartPtr<QvFieldValue> value;
  QvString valueName;
  // The text the field shows.
  QvString valueString;
  std::vector<std::pair<QvString, QvSmartPtr<QvFieldValue>>> data;

  // Older releases have no fields: the field leaves its owner's dictionary.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
};

// Text whose content a field code computes ("FIELD"). Texts keep their fields
// in the "ACAD_FIELD" dictionary of their extension dictionary; a field's text is the one
// stored with it, since no evaluator runs here. A plain-text field ("_text") composes its
// text from its code and its child fields' texts.
class QvDbField : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbField);
  QV_DECLARE_DB_FACTORY(QvDbField);

  // Bits of the composition mode: 2 the value text, 8 the field's handle, 16 the code;
  // 8 and 16 wrap the text in "%<" and ">%". Texts draw with kDrawMode.
  static constexpr std::int32_t kComposeCode = 1;
  static constexpr std::int32_t kComposeValue = 2;
  static constexpr std::int32_t kComposeHandle = 8;
  static constexpr std::int32_t kComposeWrapped = 16;
  static constexpr std::int32_t kComposeBareCode = 0x40;
  static constexpr std::int32_t kDrawMode = kComposeValue | kComposeWrapped;
  // How deep child fields may nest; a deeper chain (one that returns to itself) throws
  // eInvalidInput.
  static constexpr int kMaxNesting = 32;
  static constexpr const char16_t* kTextEvaluator = u"_text";
  static constexpr const char16_t* kChecksumKey = u"ACFD_FIELDTEXT_CHECKSUM";
  static constexpr const char16_t* kValueName = u"ACFD_FIELD_VALUE";

  QvString evaluatorId() const;
  void setEvaluatorId(const QvString& id);
  QvString fieldCode() const;
  void setFieldCode(const QvString& code);
  std::vector<QvDbObjectId> childIds() const;
  void setChildIds(const std::vector<QvDbObjectId>& ids);
  std::vector<QvDbObjectId> objectIds() const;
  void setObjectIds(const std::vector<QvDbObjectId>& ids);
  std::int32_t state() const;
  QvString valueString() const;
  void setValueString(const QvString& text);
  QvSmartPtr<QvFieldValue> value() const;

  // "_text" (letter case counts) with at least one child field.
  bool isPlainTextField() const;
  // The field's text for the mode: a field with children its code with each child's
  // placeholder "%<\_FldIdx i>%" replaced by that child's text; one without by the mode's
  // base text, each "%<\_ObjIdx i>%" replaced by that object's handle.
  QvString composeFieldText(std::int32_t mode);

  // The value of the first data entry of the key (letter case counts); null without one.
  QvSmartPtr<QvFieldValue> getData(const QvString& key) const;
  void setData(const QvString& key, QvFieldValue* value);
  std::uint32_t dataCount() const;
  // QvError_InvalidIndex past the end.
  std::pair<QvString, QvSmartPtr<QvFieldValue>> dataAt(std::uint32_t index) const;
  // 21 ("already in database") when the field has an id; else added without owner, 0.
  int addToDatabaseIfNew(QvDbDatabase* database);

  // Closing a changed plain-text field stores its text, its checksum and state 8, and
  // marks the object that holds it changed.
  void closeHook() override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbFieldImpl* fieldImpl() const { return static_cast<QvDbFieldImpl*>(objectImpl()); }

protected:
  explicit QvDbField(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvString composeAt(std::int32_t mode, int depth);
};

// The sum over the characters of (position + 1) times the character's code, position
// counted from 0.
double fieldTextChecksum(const QvString& text);

class QvDbFieldListImpl : public QvDbObjectImpl
{
public:
  std::vector<QvDbObjectId> fieldIds;
  // Only the DWG form carries it.
  bool flag = false;

  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
};

// The drawing's list of its fields ("FIELDLIST", "ACAD_FIELDLIST" of the named-objects
// dictionary).
class QvDbFieldList : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbFieldList);
  QV_DECLARE_DB_FACTORY(QvDbFieldList);

  std::vector<QvDbObjectId> fieldIds() const;
  // Appends the id unless it is listed.
  void addFieldIdOnce(const QvDbObjectId& id);
  // Nulls the first entry of the id; the list keeps its length. Always eOk.
  int detachField(const QvDbObjectId& fieldId) override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbFieldListImpl* fieldListImpl() const { return static_cast<QvDbFieldListImpl*>(objectImpl()); }

protected:
  explicit QvDbFieldList(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// The text of the field that holds a text entity's contents ("TEXT" of its "ACAD_FIELD"
// dictionary) composed in the mode; none without such a field, or when it cannot compose
// (a damaged chain).
std::optional<QvString> heldFieldText(const QvDbObject& holder, std::int32_t mode);
// The text of the field of the id composed in the mode; none for a null id, an object
// that is no field, or a field that cannot compose.
std::optional<QvString> composedFieldText(const QvDbObjectId& fieldId, std::int32_t mode);
// The text a text entity draws: its field's text, else the contents themselves.
QvString fieldTextForDrawing(const QvDbObject& holder, const QvString& contents);
