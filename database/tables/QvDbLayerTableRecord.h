#pragma once
#include "database/core/QvCmColor.h"
#include "database/tables/QvDbSymbolTable.h"

// Bits of a layer's flags byte (DXF 70).
enum QvDbLayerFlag : std::uint8_t
{
  kLayerFrozen = 0x1,
  kLayerFrozenInNewViewports = 0x2,
  kLayerLocked = 0x4,
};

class QvDbLayerTableRecordImpl : public QvDbSymbolTableRecordImpl
{
public:
  QvDbLayerTableRecordImpl() { layerColor.setColorIndex(7); }

  // Null: the default entry of the plot-style-name dictionary.
  QvDbObjectId plotStyleNameId;
  // Null: "Continuous".
  QvDbObjectId linetypeId;
  // Null: the material "Global".
  QvDbObjectId materialId;
  // Hundredths of a millimetre, or -1 ByLayer, -2 ByBlock, -3 Default.
  std::int16_t lineWeight = -3;
  QvCmColor layerColor;
  bool plotFlag = true;
  bool isOff = false;
  bool isInUse = true;

  // The object's checks, then the colour (an index 1 to 255 or a true colour), the
  // linetype and the plot style; a repair gives colour 7, "Continuous" or no plot style.
  void audit(QvDbAuditInfo* info) override;
  // For 2004 and older a name "*Foo" becomes "Foo" (numbered when taken; "*" alone erases
  // the layer), "*ADSK_SYSTEM_LIGHTS" frozen, locked and described as such. A DWG
  // conversion keeping round-trip data then appends what the release cannot hold to the
  // round-trip xrecord: R14 and older "LINEWEIGHT", "PLOTSTYLENAMESTR" and "PLOTBIT";
  // 2000 and older a true colour's "COLORACI", "COLORTRUE" and "COLORNAME"; 2004 and
  // older "MATERIAL".
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // The record's part; "ADSK_SYSTEM_LIGHTS" of 2004 and older becomes
  // "*ADSK_SYSTEM_LIGHTS" again, thawed, unlocked and without description; then the
  // groups of the round-trip xrecord: "LINEWEIGHT", "PLOTSTYLENAMESTR" and "PLOTBIT" (a
  // malformed one drops the rest of the data), "COLORACI", "COLORTRUE", "COLORNAME" and
  // "MATERIAL" (a value of another type throws eInvalidResBuf).
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// A layer: the display and plot properties that entities on it take when theirs are
// "ByLayer", and its frozen, off, locked and plot states.
class QvDbLayerTableRecord : public QvDbSymbolTableRecord
{
  QV_DECLARE_MEMBERS(QvDbLayerTableRecord);
  QV_DECLARE_DB_FACTORY(QvDbLayerTableRecord);

  bool isOff() const;
  void setIsOff(bool off);
  bool isFrozen() const;
  void setIsFrozen(bool frozen);
  bool isLocked() const;
  void setIsLocked(bool locked);
  bool VPDFLT() const;
  void setVPDFLT(bool frozenInNewViewports);
  bool isInUse() const;
  std::int16_t colorIndex() const;
  QvCmColor color() const;
  void setColor(const QvCmColor& color);
  // "Continuous" while no linetype is set.
  QvDbObjectId linetypeObjectId() const;
  void setLinetypeObjectId(const QvDbObjectId& id);
  // "Global" while no material is set.
  QvDbObjectId materialId() const;
  void setMaterialId(const QvDbObjectId& id);
  std::int16_t lineWeight() const;
  void setLineWeight(std::int16_t lineWeight);
  // False for the layer "Defpoints" (any letter case), else the plot flag.
  bool isPlottable() const;
  void setIsPlottable(bool plottable);
  // With colour-dependent plot styles "ByBlock", "ByLayer" or "Color_n" of the colour
  // index; otherwise the name of the plot-style-name dictionary's entry of the layer's
  // plot style ("Normal" without that dictionary).
  QvString plotStyleName() const;
  QvDbObjectId plotStyleNameId() const;
  void setPlotStyleNameId(const QvDbObjectId& id);
  // eNoDatabase outside a database, ePlotStyleInColorDependentMode with colour-dependent
  // plot styles, eInvalidDrawing without the plot-style-name dictionary, eKeyNotFound
  // when the dictionary lacks the name (the layer keeps its style); else 0.
  int setPlotStyleName(const QvString& name);
  // The description lives in the extended data of "AcAecLayerStandard".
  QvString description() const;
  void setDescription(const QvString& description);

  // Sets the layer's colour, plot style, linetype and lineweight into the layer traits
  // (other traits throw QvError_NotThatKindOfClass) and returns its QvGiLayerFlag bits.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;

  QV_DECLARE_RECORD_FIELDS_FILING()

  QvDbLayerTableRecordImpl* layerImpl() const { return static_cast<QvDbLayerTableRecordImpl*>(recordImpl()); }

protected:
  explicit QvDbLayerTableRecord(QvDbObjectImpl* impl)
      : QvDbSymbolTableRecord(impl)
  {
  }

private:
  void setLayerFlag(std::uint8_t bit, bool on);
};

class QvDbLayerTableImpl : public QvDbSymbolTableImpl
{
public:
  QvString dxfTableName() const override { return u"LAYER"; }
  QvRxClass* recordClass() const override { return QvDbLayerTableRecord::classDescriptor(); }
};

class QvDbLayerTable : public QvDbSymbolTable
{
  QV_DECLARE_MEMBERS(QvDbLayerTable);
  QV_DECLARE_DB_FACTORY(QvDbLayerTable);

protected:
  using QvDbSymbolTable::QvDbSymbolTable;
};
