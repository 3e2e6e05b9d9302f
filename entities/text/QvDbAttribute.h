#pragma once
#include "entities/text/QvDbText.h"

// Bits of the attribute flags.
enum QvDbAttributeFlag : std::uint8_t
{
  kAttributeInvisible = 0x01,
  kAttributeConstant = 0x02,
  kAttributeVerify = 0x04,
  kAttributePreset = 0x08,
  kAttributeLockPosition = 0x10,
};

// The text part of an attribute or attribute definition, with the tag, the field length
// and the flags.
class QvDbAttributeImpl : public QvDbTextImpl
{
public:
  std::uint8_t attributeFlagBits() const { return attributeFlags & 0x0F; }
  // The four low bits take the value's; the lock bit stays.
  void putAttributeFlagBits(std::uint8_t bits);
  void setLockPosition(bool on);

  // The attribute's part of the record after the text's (see QvDbAttribute.cpp): the tag,
  // field length, flags, the lock bit from AC701a on and a definition's prompt in DWG; in
  // DXF the groups of the attribute's subclass, or of its R12 record.
  void readDwgAttribute(QvDbDwgFiler* filer);
  void writeDwgAttribute(QvDbDwgFiler* filer) const;
  bool readDxfAttributeGroup(int code, QvDbDxfFiler* filer, QvDxfForm form);
  void writeDxfAttribute(QvDbDxfFiler* filer, QvDxfForm form) const;
  // The prompt of a definition's record; none for an attribute.
  virtual QvString* definitionPrompt() { return nullptr; }
  // Files before AC701a keep the lock bit in "AcDbAttr" extended data.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  std::int16_t fieldLength = 0;
  QvString tag;
  std::uint8_t attributeFlags = 0;
};

// What attributes and attribute definitions share beyond the text: the tag, the field
// length and the attribute flags.
class QvDbAttributeText : public QvDbText
{
public:
  QvString tag() const;
  std::int16_t fieldLength() const;
  // Invisible, constant, verify and preset.
  std::uint8_t attributeFlagBits() const;
  void putAttributeFlagBits(std::uint8_t bits);
  bool invisibleFlag() const;
  bool constantFlag() const;
  bool verifyFlag() const;
  bool presetFlag() const;
  bool lockPositionFlag() const;
  // The R12 groups of both classes, the lock bit cleared first.
  int readDxfR12Data(QvDbDxfFiler* filer) override;

protected:
  explicit QvDbAttributeText(QvDbObjectImpl* impl)
      : QvDbText(impl)
  {
  }
  QvDbAttributeImpl* attributeImpl() const { return static_cast<QvDbAttributeImpl*>(objectImpl()); }
  // One group of the R12 form of both classes (73 the field length, 74 the vertical
  // mode), of the text or of the entity part; false for a group none takes.
  bool readAttributeR12Group(int code, QvDbDxfFiler* filer);
  // The R12 record of both classes: the entity part, the text and the attribute part.
  void writeAttributeR12Data(QvDbDxfFiler* filer) const;
};

class QvDbAttributeDefinition;

// The ATTRIB entity: the value of an attribute of one block reference, drawn as text
// unless ATTMODE hides it.
class QvDbAttribute : public QvDbAttributeText
{
  QV_DECLARE_MEMBERS(QvDbAttribute);
  QV_DECLARE_DB_FACTORY(QvDbAttribute);

public:
  static QvSmartPtr<QvDbAttribute> instantiate() { return instantiateEntity<QvDbAttribute>(); }

  QV_DECLARE_ENTITY_FIELDS_FILING()

  // Hidden under ATTMODE 0, and under ATTMODE 1 when invisible.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // The definition's text, tag, field length and flags, its entity properties, then the
  // block's transform with the text turned over by a mirroring matrix.
  void setAttributesFromDefinition(const QvDbAttributeDefinition* definition, const QvGeMatrix4x4& blockTransform);
  // The block's transform, the text turned over by a mirroring matrix whatever MIRRTEXT.
  void applyBlockTransform(const QvGeMatrix4x4& matrix);

protected:
  explicit QvDbAttribute(QvDbObjectImpl* impl)
      : QvDbAttributeText(impl)
  {
  }
};
