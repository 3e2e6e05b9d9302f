#pragma once
#include "database/core/QvDbEntity.h"
#include "entities/QvEntityContainer.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbSequenceEnd.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeScaleFactors.h"

class QvDbBlockTableRecord;
class QvGiWorldDraw;
class QvGiWorldGeometry;

// The result code of a transformation whose axes are not perpendicular.
inline constexpr int eCannotTransformNonOrtho = 74;

// The record of a block reference: its attribute list with the sequence end, where it
// places its block and whether the block's list of references holds its id.
class QvDbBlockReferenceImpl : public QvDbEntityImpl, public QvEntitySeqEndContainer
{
public:
  QvDbBlockReferenceImpl()
      : QvEntitySeqEndContainer(kAttributePageCapacity)
  {
  }

  QvDbObjectImpl* ownerImpl() const override { return const_cast<QvDbBlockReferenceImpl*>(this); }
  QvEntityContainer* entityContainer() override { return this; }
  // Attributes only.
  bool acceptsEntityClass(const QvRxClass* entityClass) const override;
  // A sequence end only closes a list that holds an attribute.
  void ensureSequenceEnd() override;
  // The entity's checks, the attribute list's, the zero-scale repair, then the block
  // record: an erased one comes back, a missing one is made anew; the registration with
  // the block is renewed when repairing.
  void audit(QvDbAuditInfo* info) override;
  // After a file of R14 or older, the entity's reader; then a reference that stands for a
  // hatch becomes that hatch (QvHatchRoundTrip.cpp).
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // The entity's writer, then each attribute's in list order: the walk of a block's
  // entities does not reach them.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  // Position, frame of the normal, rotation and scale; the block's base point is not in it.
  QvGeMatrix4x4 blockTransform() const;
  // Moves the registration from the old block's list of references to the new one's.
  void setBlockRecordId(const QvDbObjectId& id);
  // Components of no size become 1, reported to the audit or, without one, to the host.
  void repairZeroScale(QvDbAuditInfo* info);
  // The clip of the spatial filter in the extension dictionary, begun on the geometry;
  // false when there is none or it is disabled. A dictionary entry of the wrong class
  // throws QvError_NotThatKindOfClass.
  static bool beginXclip(QvGiWorldDraw* worldDraw, const QvDbObjectId& extensionId);
  // The position in the coordinates of the normal's plane, as the files keep it.
  QvGePoint3d planePosition() const;
  // The block's name for the files; empty when the block does not open.
  QvString blockName() const;
  // Takes the block of the name a DXF group gives; a block the file has not defined yet
  // is looked up again when the load ends.
  void readBlockName(QvDbDxfFiler* filer);
  // The end of a DWG read: the position taken to world coordinates, the registration
  // with the block that files of R2000 and later keep.
  void finishDwgRead(QvDbDwgFiler* filer);
  // The end of a DXF read: the normal checked, the elevation of an R12 record, zero scales
  // repaired, the position taken to world coordinates.
  void finishRead(QvDbAuditInfo* info);

  QvGePoint3d position;
  QvGeScaleFactors scaleFactors;
  double rotation = 0.0;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  QvDbObjectId blockRecordId;
  bool isRegistered = false;

  // What an R12 record gave while it is read.
  QvGeVector3d r12Normal;
  double r12Elevation = 0.0;
  bool r12ZSeen = false;

private:
  static constexpr std::uint32_t kAttributePageCapacity = 4;
};

// The INSERT entity: the entities of a block table record placed into its owner through
// the block transform, followed by its attributes, which are kept in world coordinates.
class QvDbBlockReference : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbBlockReference);
  QV_DECLARE_DB_FACTORY(QvDbBlockReference);

  static QvSmartPtr<QvDbBlockReference> instantiate();

  QvDbObjectId blockTableRecord() const;
  QvGePoint3d position() const;
  QvGeScaleFactors scaleFactors() const;
  double rotation() const;
  QvGeVector3d normal() const;
  // Position, frame of the normal, rotation and scale, right factor first.
  QvGeMatrix4x4 blockTransform() const;
  // The block transform with the block's base point taken off: block to owner
  // coordinates; the block transform alone when the block does not open.
  QvGeMatrix4x4 drawingTransform() const;

  virtual void setBlockTableRecord(const QvDbObjectId& id);
  virtual void setPosition(const QvGePoint3d& position);
  // A component of absolute value 1e-15 or less throws eInvalidInput; a block that scales
  // only uniformly takes only equal factors (eCannotScaleNonUniformly).
  virtual void setScaleFactors(const QvGeScaleFactors& scale);
  virtual void setRotation(double rotation);
  virtual void setNormal(const QvGeVector3d& normal);
  // Takes position, scale, rotation and normal from a matrix of perpendicular axes
  // (eCannotTransformNonOrtho otherwise); a mirror becomes a negative X scale. A block
  // that scales only uniformly refuses other matrices (eCannotScaleNonUniformly).
  // Nothing changes on failure.
  virtual int setBlockTransform(const QvGeMatrix4x4& matrix);

  // The attributes in list order, opened on demand.
  QvSmartPtr<QvDbObjectIterator> attributeIterator() const;
  QvDbObjectId appendAttribute(QvDbEntity* attribute);
  // Null when there is none.
  QvSmartPtr<QvDbSequenceEnd> openSequenceEnd(int mode) const;

  // The base's flags; the block's entities take the reference's by-block values.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // The block nested under the drawing transform, clipped by the spatial filter, then
  // the attributes (not when drawing for explode). A block that does not open draws
  // nothing; references nested deeper than kMaxNesting draw nothing.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  bool drawsAsPixelWhenTiny() const override { return true; }
  // The plane of the block's XY plane under the drawing transform; eNotApplicable when
  // the block does not open.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  // eCannotScaleNonUniformly for a matrix that does not keep shapes; the attributes and
  // the extended data follow.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // A clone whose block transform takes the matrix, non-uniform scaling included, when
  // its axes stay perpendicular (eCannotTransformNonOrtho otherwise, or
  // eCannotScaleNonUniformly for a block that scales only uniformly); the copied
  // attributes turn over by a mirroring matrix whatever MIRRTEXT, as the block does.
  int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const override;
  // What the block draws under the transform, then the texts of the attributes shown;
  // eCannotExplodeEntity for a block that may not be exploded or when nothing is made.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override;
  // The block's entities cloned into the owner and placed there by the drawing
  // transform; the ids of what was placed go to the array when one is given. A clone
  // that neither transforms nor explodes into pieces that do stays untransformed in a
  // new anonymous "*E" block, placed by a new reference with the transform. A null owner
  // throws eNullObjectPointer; eCannotExplodeEntity for a block that may not be exploded
  // or a transform nothing follows, and then the owner's database keeps nothing.
  int explodeIntoBlock(QvDbBlockTableRecord* owner, QvArray<QvDbObjectId>* ids = nullptr) const;

  // Registers the reference with its block after a change; makes the sequence end of a
  // list with attributes.
  void closeHook() override;
  // The registration goes with the id to another block reference, else it ends.
  void handOverHook(QvDbObject* newObject) override;

  // The fields of QvDbInsertFields.h.
  QV_DECLARE_ENTITY_FIELDS_FILING()
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  // The record, then the attributes and the sequence end that follow it.
  int readDxf(QvDbDxfFiler* filer) override;
  void writeDxf(QvDbDxfFiler* filer) const override;

  // How many references may nest inside one another's blocks while they draw: a cycle
  // of blocks ends there.
  static constexpr int kMaxNesting = 32;

  QvDbBlockReferenceImpl* referenceImpl() const { return static_cast<QvDbBlockReferenceImpl*>(objectImpl()); }

protected:
  explicit QvDbBlockReference(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

  // Opens the block and draws one instance per cell: the block nested under the
  // transform and each cell's offset, then the attributes moved by the offsets, all
  // inside the reference's clip. Every matrix and clip pushed is popped also when the
  // drawing throws.
  void drawCells(QvGiWorldDraw* worldDraw, int rows, int columns, const QvGeVector3d& columnStep,
                 const QvGeVector3d& rowStep) const;
};

// The block of the name in the database; null when absent.
QvDbObjectId findBlockRecordIdByName(QvDbDatabase* database, const QvString& name);
