#pragma once
#include "database/core/QvResBuf.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;
class QvDbDwgFiler;
class QvDbDxfFiler;

// The value of a table cell or a field: one datum of a data type, its unit type, its
// format and the display text formatted from it. Flag bit 1 marks a value without datum.
// Its groups (flags 93, type 90, the datum, unit 94, format 300, display text 302) are
// the same in DXF, where 304 "ACVALUE_END" closes them, and in a result-buffer chain.
class QvValue : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvValue);

  enum DataType : std::int32_t
  {
    kUnknown = 0,
    kLong = 1,
    kDouble = 2,
    kString = 4,
    kDate = 8,
    kPoint = 16,
    k3dPoint = 32,
    kObjectId = 64,
    kBuffer = 128,
    // A datum of bytes, as a buffer's; files of 2007 and later file it.
    kGeneral = 512,
  };
  static constexpr std::int32_t kNoDatum = 1;

  // A new value made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvValue> makeValue();

  std::int32_t dataType() const { return m_dataType; }
  std::int32_t flags() const { return m_flags; }
  bool hasDatum() const { return (m_flags & kNoDatum) == 0; }
  // A text (kString) or a real (kDouble); either clears kNoDatum.
  void setText(const QvString& text);
  void setReal(double value);
  // The datum of a kLong value; false, and nothing written, for another.
  bool getInt32(std::int32_t& value) const;
  // The display text formatted anew from the datum: the text of a string, the number
  // of a long or real; the stored text for the other types.
  QvString getDisplayText() const;

  // The DWG form of files of 2007 and later: flags, type, the datum unless kNoDatum,
  // unit type, format, display text. A type whose datum has no known form throws
  // eDwgNeedsRecovery.
  void readDwgData(QvDbDwgFiler* filer);
  void writeDwgData(QvDbDwgFiler* filer) const;
  // The groups up to and including 304; reading ends there or at the end of the fields.
  void readDxfData(QvDbDxfFiler* filer);
  void writeDxfData(QvDbDxfFiler* filer) const;
  // The groups as a chain (kept in an xrecord by older files), and the value again from
  // such a chain; groups it does not know are passed over.
  QvSmartPtr<QvResBuf> resBufChain() const;
  // An object id of the chain is found by its handle in the database.
  void setFromResBufChain(const QvResBuf* chain, QvDbDatabase* database);

  void copyContentsFrom(const QvRxObject* source) override;

private:
  std::int32_t m_flags = kNoDatum;
  std::int32_t m_dataType = kUnknown;
  std::int32_t m_unitType = 0;
  std::int32_t m_long = 0;
  double m_double = 0.0;
  QvString m_string;
  QvGePoint3d m_point;
  QvDbObjectId m_id;
  QvBinaryData m_binary;
  QvString m_format;
  QvString m_displayText;
};
