#pragma once
#include "runtime/QvRxClass.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <vector>

class QvDbDatabase;

// The properties of a drawing: eight texts and custom properties (key and value, in the
// order added, keys not necessarily unique). Callers work on copies: see
// getDatabaseSummaryInfo and storeDatabaseSummaryInfo.
class QvDbDatabaseSummaryInfo : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDatabaseSummaryInfo);

public:
  virtual QvString title() const = 0;
  virtual void setTitle(const QvString& text) = 0;
  virtual QvString subject() const = 0;
  virtual void setSubject(const QvString& text) = 0;
  virtual QvString author() const = 0;
  virtual void setAuthor(const QvString& text) = 0;
  virtual QvString keywords() const = 0;
  virtual void setKeywords(const QvString& text) = 0;
  virtual QvString comments() const = 0;
  virtual void setComments(const QvString& text) = 0;
  virtual QvString lastSavedBy() const = 0;
  virtual void setLastSavedBy(const QvString& text) = 0;
  virtual QvString revisionNumber() const = 0;
  virtual void setRevisionNumber(const QvString& text) = 0;
  virtual QvString hyperlinkBase() const = 0;
  virtual void setHyperlinkBase(const QvString& text) = 0;

  virtual int customCount() const = 0;
  // Appends, also when the key is there already.
  virtual void addCustomSummaryInfo(const QvString& key, const QvString& value) = 0;
  // The first pair of the key (case-sensitive); false when there is none.
  virtual bool removeCustomByKey(const QvString& key) = 0;
  // An index outside the list throws eInvalidIndex.
  virtual void removeCustomAt(int index) = 0;
  // The value of the first pair of the key; false and an empty value without one.
  virtual bool customValue(const QvString& key, QvString& value) const = 0;
  virtual void customAt(int index, QvString& key, QvString& value) const = 0;
  // The first pair of the key gets the value; a new pair when there is none.
  virtual void setCustomValue(const QvString& key, const QvString& value) = 0;
  // A negative index throws eInvalidIndex; beyond the list, empty pairs fill up to it.
  virtual void setCustomAt(int index, const QvString& key, const QvString& value) = 0;

  // The database the object belongs to, not counted as a reference.
  virtual QvDbDatabase* database() const = 0;
  virtual void setDatabase(QvDbDatabase* database) = 0;
};

class QvDbSummaryInfoImpl : public QvDbDatabaseSummaryInfo
{
  QV_DECLARE_MEMBERS(QvDbSummaryInfoImpl);

public:
  QvString title() const override { return m_texts[kTitle]; }
  void setTitle(const QvString& text) override { m_texts[kTitle] = text; }
  QvString subject() const override { return m_texts[kSubject]; }
  void setSubject(const QvString& text) override { m_texts[kSubject] = text; }
  QvString author() const override { return m_texts[kAuthor]; }
  void setAuthor(const QvString& text) override { m_texts[kAuthor] = text; }
  QvString keywords() const override { return m_texts[kKeywords]; }
  void setKeywords(const QvString& text) override { m_texts[kKeywords] = text; }
  QvString comments() const override { return m_texts[kComments]; }
  void setComments(const QvString& text) override { m_texts[kComments] = text; }
  QvString lastSavedBy() const override { return m_texts[kLastSavedBy]; }
  void setLastSavedBy(const QvString& text) override { m_texts[kLastSavedBy] = text; }
  QvString revisionNumber() const override { return m_texts[kRevisionNumber]; }
  void setRevisionNumber(const QvString& text) override { m_texts[kRevisionNumber] = text; }
  QvString hyperlinkBase() const override { return m_texts[kHyperlinkBase]; }
  void setHyperlinkBase(const QvString& text) override { m_texts[kHyperlinkBase] = text; }

  int customCount() const override { return int(m_custom.size()); }
  void addCustomSummaryInfo(const QvString& key, const QvString& value) override;
  bool removeCustomByKey(const QvString& key) override;
  void removeCustomAt(int index) override;
  bool customValue(const QvString& key, QvString& value) const override;
  void customAt(int index, QvString& key, QvString& value) const override;
  void setCustomValue(const QvString& key, const QvString& value) override;
  void setCustomAt(int index, const QvString& key, const QvString& value) override;

  QvDbDatabase* database() const override { return m_database; }
  void setDatabase(QvDbDatabase* database) override { m_database = database; }

  // From another summary object: its texts and custom pairs; the database stays.
  void copyContentsFrom(const QvRxObject* source) override;

private:
  enum Text
  {
    kTitle,
    kSubject,
    kAuthor,
    kKeywords,
    kComments,
    kLastSavedBy,
    kRevisionNumber,
    kHyperlinkBase,
    kTextCount
  };
  struct Custom
  {
    QvString key;
    QvString value;
  };
  // The position of the first pair of the key, -1 without one.
  int findKey(const QvString& key) const;
  void requireIndex(int index) const;

  QvString m_texts[kTextCount];
  std::vector<Custom> m_custom;
  QvDbDatabase* m_database = nullptr;
};

// A copy of the database's properties (empty when it has none yet): 13 without a
// database, 114 when the class is not registered.
QvSmartPtr<QvDbDatabaseSummaryInfo> getDatabaseSummaryInfo(QvDbDatabase* database);
// Copies the object into its database's properties, made on first need: 13 for a null
// object, 65 when it has no database.
void storeDatabaseSummaryInfo(QvDbDatabaseSummaryInfo* info);
// The database's own properties, made on first need; for the file readers.
QvDbDatabaseSummaryInfo* databaseSummaryInfo(QvDbDatabase* database);
// After a load of 2000 or older: the "DWGPROPS" xrecord of the named objects into the
// properties, the xrecord then erased. Items are taken as far as the xrecord holds them;
// a custom item "key=value" becomes a pair, one without "=" a key with an empty value.
void readDwgPropsXrecord(QvDbDatabase* database);
// Before a conversion to R13 to 2000: the properties into the "DWGPROPS" xrecord of the
// named objects (made when missing) in the file's layout: cookie, texts, ten custom
// items 300 to 309 ("key=value" for the first ten pairs, "=" for the rest), 40 0.0, 41
// and 42 the creation and update times as julian dates, 1 the hyperlink base, 90 the
// pairs written. Nothing is made for a drawing without properties.
void writeDwgPropsXrecord(QvDbDatabase* database);
