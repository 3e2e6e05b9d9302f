#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbEntity.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "entities/QvDbCurve.h"
#include "entities/annotation/QvDimStyleRef.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvAnsiString.h"
#include "runtime/QvString.h"

class QvDbBlockTableRecord;
class QvDbDimension;
class QvGePlane;

// The data every dimension shares: its style, the anonymous block that holds its drawn
// geometry and where that block goes, the text and the plane. Each kind adds its
// definition points and files them after this part through the virtual steps below.
class QvDbDimensionImpl : public DimStyleRef<QvDbEntityImpl>
{
public:
  // The audit of the entity, the style and the overrides, then the three angles and the
  // text style the dimension draws with.
  void audit(QvDbAuditInfo* info) override;
  // After a file of an older release (QvDimensionRoundTrip.cpp): R14's DIMUNIT and DIMFIT
  // overrides become the variables that replaced them, and the "ACAD_DSTYLE_" items of
  // files up to 2004 overrides; the block needs no rebuild.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // Before a save for an older release: for R14 and older, arrowhead overrides by block
  // become the old ones by name and the unit and fit overrides get their old forms
  // beside them; for 2000 and 2004 the newer variables in which the dimension differs
  // from its style, and its flipped arrows, go into "ACAD_DSTYLE_" items. Saved with a
  // filer for a release before R13, a dimension whose block is gone rebuilds it.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // The user text as files before 2007 hold it: in the drawing's code page, encoded as
  // MText is in the dimension's effective DIMTXSTY ("Standard" without one). Empty for
  // an empty text.
  QvAnsiString encodedUserText() const;

  // The kind's number in the low bits of DXF group 70.
  virtual int typeNumber() const { return 0; }
  // The kind's DXF subclass markers: the one its groups follow and, for the rotated
  // kind, the empty one after it.
  virtual const char16_t* kindMarker() const = 0;
  virtual const char16_t* trailingMarker() const { return nullptr; }
  // The kind's fields, one declaration (QvDwgFieldIo.h) run by each walker: in DWG after
  // the common part's, in DXF in the kind's subclass (or after the common groups of an
  // R12 DIMENSION).
  virtual void fileKind(QvDwgIn& io) = 0;
  virtual void fileKind(QvDwgOut& io) const = 0;
  virtual void fileKind(QvDxfIn& io) = 0;
  virtual void fileKind(QvDxfOut& io) const = 0;
  // Groups the kind's subclass skips instead of handing them to the entity's reader.
  virtual bool skipsOtherDxfGroups() const { return false; }
  // After the groups: points filed in the plane of the normal go back to world.
  virtual void finishDxfKind() {}
  // The kind's points (and the angle that follows them) by the matrix, before the base's
  // points move. The map takes points of the old plane (of the old normal) to the new one.
  virtual void transformKind(const QvGeMatrix4x4& matrix, const QvGeMatrix4x4& planeMap,
                             const QvGeVector3d& oldNormal)
  {
  }
  // The kind's own points moved to the elevation (into the plane, z set, back).
  virtual void setKindElevation(double elevation, const QvGeMatrix4x4& toPlane, const QvGeMatrix4x4& toWorld) {}
  // What the rebuilding draws from: the kind's points by their DXF group (13 to 17).
  virtual bool kindPoint(int code, QvGePoint3d& point) const { return false; }

  // The normal and the points by the matrix; a dimension outside a database moves its
  // block placement along, one in a database keeps it.
  void transformPoints(const QvGeMatrix4x4& matrix);
  // The block's placement: plane of the normal, insertion at the elevation, scale,
  // rotation.
  QvGeMatrix4x4 blockTransform() const;
  // The insertion point in world coordinates, and back.
  QvGePoint3d blockInsertionInWorld() const;
  void setBlockInsertionFromWorld(const QvGePoint3d& point);
  // Group 70 of DXF: the flags and the kind's number.
  std::int16_t dxfFlags() const;
  void setDxfFlags(std::int16_t flags);
  // Moves a world point to the elevation in the plane of the normal.
  static QvGePoint3d atElevation(const QvGePoint3d& point, double elevation, const QvGeMatrix4x4& toPlane,
                                 const QvGeMatrix4x4& toWorld);

  QvDbObjectId dimBlockId;
  QvGePoint3d definitionPoint;
  QvGePoint2d blockInsertionPoint;
  QvString userText;
  double horizontalDirection = 0.0;
  double textRotation = 0.0;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvGeVector3d blockScale{1.0, 1.0, 1.0};
  double blockRotation = 0.0;
  double measurement = -1.0;
  std::int32_t lineSpacingStyle = 1;
  double lineSpacingFactor = 1.0;
  std::int32_t attachmentPoint = 5;
  double obliqueAngle = 0.0;
  bool userPositionedText = false;
  bool singleReferenceBlock = true;
  bool ordinateXType = false;
  bool flipArrow1 = false;
  bool flipArrow2 = false;
  QvGePoint3d textPosition;
  // The block no longer matches the dimension and would have to be rebuilt: set for a
  // new or transformed dimension, cleared once a file has filled it.
  bool regenerationPending = true;

  // What a DXF read gathers for the end of the record: the block's insertion point in
  // world coordinates, whether the second arrow's flip is inverted, an R12 record's normal
  // and elevation.
  QvGePoint3d dxfInsertion;
  bool dxfInvertSecondFlip = false;
  QvGeVector3d r12Normal{0.0, 0.0, 0.0};
  double r12Elevation = 0.0;
};

// The fileKind members of a kind whose fields are a declaration (QvDbDimensionKinds.cpp).
#define QV_DECLARE_DIMENSION_KIND_FIELDS()           \
  void fileKind(QvDwgIn& io) override;               \
  void fileKind(QvDwgOut& io) const override;        \
  void fileKind(QvDxfIn& io) override;               \
  void fileKind(QvDxfOut& io) const override;

// The base of every dimension: rotated, aligned, radial, diametric, ordinate, angular by
// three points or two lines, arc length and large radial. A dimension draws its stored
// block under the block's placement; when the block is missing it draws from its
// definition points and dimension variables (QvDimensionRebuild.h), changing nothing.
class QvDbDimension : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbDimension);

public:
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  // Asks for a rebuild of a dimension still pending (not while its database is filed,
  // undone or erased); a new dimension joins its style's persistent reactors.
  void closeHook() override;
  // The database's current dimension style and its current variables as overrides.
  int databaseDefaultsHook(QvDbDatabase* database, bool doSubents) override;
  // A change of the style's id-valued variables marks the dimension modified.
  void watchChanged(const QvDbObject* object) override;

  bool isPlanar() const override { return true; }
  // The entity's traits; the drawable flags with 0x85 added.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // The block under its placement, else the drawing from the definition points.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // 75 for a matrix that is not conformal (nothing changes); marks the block pending.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // Any matrix: the clone outside the database moves its block placement too.
  int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const override;
  // Copies of the block's entities by its placement, in block order, points left out;
  // eCannotExplodeEntity without a block.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // The plane through the definition point with the dimension's normal.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;

  // The block record open for read, or null for a null, erased or missing block.
  // Another object throws QvError_NotThatKindOfClass. A dimension open for write
  // without its block rebuilds it first when rebuilding is allowed.
  QvSmartPtr<QvDbBlockTableRecord> dimBlockRecord(bool rebuildAllowed = true) const;
  QvGeMatrix4x4 blockTransform() const;

  QvDbObjectId dimensionStyle() const;
  // Moves the dimension between the styles' persistent reactors (a new dimension joins
  // at its first close).
  void setDimensionStyle(const QvDbObjectId& styleId);
  QvDbObjectId dimensionBlockId() const;
  void setDimensionBlockId(const QvDbObjectId& blockId);
  QvGePoint3d definitionPoint() const;
  QvGePoint3d textPosition() const;
  QvGePoint3d blockInsertionInWorld() const;
  void setBlockInsertionFromWorld(const QvGePoint3d& point);
  QvGeVector3d normal() const;
  QvString dimensionText() const;
  double measurement() const;
  double textRotation() const;
  double horizontalRotation() const;
  double blockRotation() const;
  QvGeVector3d blockScale() const;
  double obliqueAngle() const;
  std::int32_t textAttachment() const;
  double lineSpacingFactor() const;
  std::int32_t lineSpacingStyle() const;
  bool isUsingDefaultTextPosition() const;
  bool isSingleReferenceBlock() const;
  // After the entity's placing: a clone keeps its single-reference mark only when the
  // block record that owns the source was cloned with it.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;
  bool isOrdinateXType() const;
  // 1 for the first arrow flipped plus 2 for the second.
  int flipArrowBits() const;
  void setFlipArrowBits(int bits);
  int dimensionType() const;
  // The kind's point of DXF group 13 to 17; false when the kind has none.
  bool kindPoint(int code, QvGePoint3d& point) const;
  bool isRegenerationPending() const;
  void setRegenerationPending(bool pending);
  // Every definition point and the text to the elevation in the plane of the normal.
  void setElevation(double elevation);

  // Each dimension variable as the dimension uses it (its override, its style's value,
  // "Standard"'s), and the override that sets it for this dimension alone.
#define QV_DECLARE_DIMENSION_ACCESSOR(Name, Text, Type, ...) \
  Type get##Name() const;                                      \
  void set##Name(const Type& value);
  QV_DIMENSION_VARIABLES(QV_DECLARE_DIMENSION_ACCESSOR)
#undef QV_DECLARE_DIMENSION_ACCESSOR

  QvDbDimensionImpl* dimensionImpl() const { return static_cast<QvDbDimensionImpl*>(objectImpl()); }

protected:
  explicit QvDbDimension(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override;

private:
  // The block (for write, erased included) made live again: files mark "*D" blocks
  // erased though the dimension draws them.
  void reviveDimensionBlock() const;
};

// The dimension interface of an object, or null.
QvSmartPtr<QvDbDimension> queryDimension(const QvRxObject* object);
// A point of a dimension's DXF record: R12 files before R11 ("AC1005") hold it in 2D.
void writeDimensionPoint(QvDbDxfFiler* filer, int code, const QvGePoint3d& point);
// The record of the name in the database's dimension style table, or null.
QvDbObjectId findDimStyleIdByName(const QvString& name, QvDbDatabase* database);
