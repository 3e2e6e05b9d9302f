#pragma once
#include "database/core/QvResBuf.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "objects/values/QvFieldVariant.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;
class QvDbDwgFiler;
class QvDbDxfFiler;

// The value of a table cell or a field: one datum of a data kind, an auxiliary code filed
// with it, its format and the display text formatted from it. Flag bit 1 marks a value
// without datum. Files of 2007 and later file the flags, the datum unless that bit is
// set, and the code, format and display text; older files only the kind and the datum.
// Its DXF groups (flags 93, kind 90, the datum, code 94, format 300, display text 302,
// 304 "ACVALUE_END") are also its result-buffer chain.
class QvValue : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvValue);

  enum DataType : std::int32_t
  {
    kUnknown = 0,
    kLong = 1,
    kDouble = 2,
    kString = 4,
    // Seconds since 1 January 1970, universal time.
    kDate = 8,
    kPoint = 16,
    k3dPoint = 32,
    kObjectId = 64,
    kBuffer = 128,
    // Bytes; the kind of a new value. Files before 2007 file it as kUnknown.
    kGeneral = 512,
  };
  static constexpr std::int32_t kNoDatum = 1;

  // A new value made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvValue> makeValue();

  std::int32_t dataType() const { return m_dataType; }
  std::int32_t flags() const { return m_flags; }
  bool hasDatum() const { return (m_flags & kNoDatum) == 0; }
  const QvFieldVariant& datum() const { return m_datum; }
  const QvString& formatString() const { return m_format; }
  void setFormatString(const QvString& format);
  // The display text as stored: read from a file or made by the last getDisplayText.
  const QvString& displayText() const { return m_displayText; }

  // Each setter stores a datum of its kind and clears kNoDatum; the display text stays as
  // it was until getDisplayText makes it.
  void setText(const QvString& text);
  void setReal(double value);
  void setLong(std::int32_t value);
  void setDate(std::int64_t seconds);
  void setPoint2d(const QvGePoint2d& point);
  void setPoint3d(const QvGePoint3d& point);
  void setObjectId(const QvDbObjectId& id);
  void setBinary(const QvBinaryData& bytes, std::int32_t dataType = kGeneral);
  // The datum of a kLong value; false, and nothing written, for another.
  bool getInt32(std::int32_t& value) const;
  // The datum through the format into text, made anew; false, text untouched, for a kind
  // without a text form. A datum of another variant kind than its data kind throws
  // QvError_InvalidVariantType, a units code other than 1 to 5 eInvalidInput.
  bool format(const QvString& format, QvString& text) const;
  // The display text made anew by the value's format and stored; the stored text when
  // the kind has no text form or the format cannot show the datum.
  QvString getDisplayText();

  void readDwgData(QvDbDwgFiler* filer);
  void writeDwgData(QvDbDwgFiler* filer) const;
  // The groups up to and including 304 (2007 and later), or up to the datum (older).
  void readDxfData(QvDbDxfFiler* filer);
  void writeDxfData(QvDbDxfFiler* filer) const;
  // The groups as a chain (kept in an xrecord by older files), and the value again from
  // such a chain; groups it does not know are passed over.
  QvSmartPtr<QvResBuf> resBufChain() const;
  // An object id of the chain is found by its handle in the database.
  void setFromResBufChain(const QvResBuf* chain, QvDbDatabase* database);

  void copyContentsFrom(const QvRxObject* source) override;

private:
  void setDatumKind(std::int32_t dataType);
  // Makes the stored display text anew from the datum, so writers file what it shows now.
  void refreshDisplayText();
  // A record that left out the datum of its kind (or gave another) reads as the kind's
  // empty datum, so that the value writes as its kind again.
  void fitDatumToKind();

  QvFieldVariant m_datum;
  std::int32_t m_dataType = kGeneral;
  std::int32_t m_auxCode = 0;
  QvString m_format;
  QvString m_displayText;
  std::int32_t m_flags = kNoDatum;
};

// The value of a field: a QvValue under a class of its own.
class QvFieldValue : public QvValue
{
  QV_DECLARE_MEMBERS(QvFieldValue);

  // A new field value made through the registered class: 114 when it is not registered.
  static QvSmartPtr<QvFieldValue> makeFieldValue();
};
