#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeArrays.h"
#include "runtime/EntityColor.h"
#include "runtime/QvResult.h"

#include <cstdint>

class QvDbBlockTableRecord;
class QvDbDxfFiler;
class QvDbEntity;
class QvGeExtents3d;
class QvDbHostAppServices;
class QvGeMatrix4x4;
class QvGePlane;
class QvGeVector3d;

// Bits of an entity's flags byte.
enum QvDbEntityFlag : std::uint8_t
{
  kEntityNoReceivedShadows = 0x1,
  kEntityNoCastShadows = 0x2,
  kEntityInvisible = 0x4,
  // Bits 3-4: the material kind.
  kEntityMaterialKindShift = 3,
  kEntityMaterialKindBits = 0x18,
};
// The two shadow bits, as the CSHADOW header variable and DXF group 284 give them.
inline constexpr std::uint8_t kEntityShadowBits = kEntityNoReceivedShadows | kEntityNoCastShadows;

// The plot style type (CEPSNTYPE, an entity's plot style) whose plot style name is given by id.
inline constexpr int kPlotStyleById = 3;

// How an entity's material is given.
enum QvDbMaterialKind : int
{
  kMaterialByLayer = 0,
  kMaterialByBlock = 1,
  kMaterialGlobal = 2,
  kMaterialExplicit = 3,
};

// How an entity lies in the plane its containingPlane answers.
enum QvDbPlanarity : int
{
  kNonPlanar = 0,
  kPlanar = 1,
  kLinear = 2,
};

// The colour object filed in "ACAD_COLOR" under the colour's names text, made (with
// the dictionary) when missing; null when the database has no named-objects dictionary.
QvDbObjectId namedColorObjectId(QvDbDatabase* database, const QvCmColor& color);

// The previous and next entity of the owner's list that an older DWG file records, kept
// until the owner has placed the entity. Several records may share one pair.
struct QvDbNeighbourLinks
{
  QvDbObjectId previous;
  QvDbObjectId next;
  int useCount = 1;
};

// The common data of every entity.
class QvDbEntityImpl : public QvDbObjectImpl
{
public:
  // Every entity starts with its graphics marked changed.
  QvDbEntityImpl() { setStatus(kStatusGraphicsChanged, true); }
  ~QvDbEntityImpl() override { releaseNeighbourLinks(); }

  // Marks the change and the graphics together.
  void setModifiedFlag(bool modified) override;
  // The thickness of planar entities; the base has none.
  virtual double thickness() const { return 0.0; }
  virtual void setThickness(double thickness) {}

  // The ids filled on first query when null (and stored back when the entity has a
  // database): layer "0", linetype "ByLayer", the material of the material kind.
  QvDbObjectId getLayerId();
  QvDbObjectId getLinetypeId();
  QvDbObjectId getMaterialId();
  // Stores the three ids as the queries fill them, so that every form files them as the
  // queries answer them.
  void fillDefaultIds();
  int materialKind() const { return (entityFlags & kEntityMaterialKindBits) >> kEntityMaterialKindShift; }
  void setMaterialKind(int kind);
  // The database, taken from an id when the entity has none yet.
  void adoptDatabaseOf(const QvDbObjectId& id);

  // Both null releases the pair; otherwise the record's own pair takes the ids.
  void setNeighbourLinks(const QvDbObjectId& previous, const QvDbObjectId& next);
  // Shares another record's pair.
  void assignNeighbourLinks(QvDbNeighbourLinks* links);
  // Hands the pair (with its use) to the caller and keeps none: writing a file gives the
  // links away, even from an entity open for read.
  QvDbNeighbourLinks* takeNeighbourLinks() const;
  const QvDbNeighbourLinks* neighbourLinks() const { return m_links; }
  static void releaseLinks(QvDbNeighbourLinks* links);

  // The colour object's colour when there is one, else the word.
  QvCmColor fullColor() const;
  // Whether the owner chain reaches the paper-space record before the model-space one.
  bool isInPaperSpace() const;

  // The stored graphics of the entity for the file version: the entity drawn into a
  // graphics recorder, as int32 total size, int32 record count and the records.
  void saveGraphics(const QvDbEntity* entity, QvBinaryData& bytes, int version) const;

  // Round-trip data (QvDbRoundTrip.cpp): the object part, then writeRoundTripXData or
  // readRoundTripXData. The entity's own part keeps what versions before R2000 (the
  // lineweight), R2004 (a true colour) and R2007 (material and shadows) cannot hold as
  // records in its "ACAD" extended data, and takes them back out when reading.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  void writeRoundTripXData(QvDbEntity* entity, int mode, int version);
  void readRoundTripXData(QvDbEntity* entity, int mode, int version);

  // The object's checks, then plot style, colour, linetype scale, linetype and layer.
  void audit(QvDbAuditInfo* info) override;
  // Indexes 0 to 256 are valid. Another counts as an error found, reported (without an
  // object) when services are given, and becomes 256 when the audit repairs.
  static bool auditColorIndex(std::int16_t& index, QvDbAuditInfo* info, const QvDbHostAppServices* services);
  // A colour by index whose index fails the check becomes ByLayer when the audit repairs.
  static bool auditColor(QvCmColor& color, QvDbAuditInfo* info, const QvDbHostAppServices* services);
  // The unit vector of a normal: (0, 0, 1) for one of no length. A change is reported
  // for the object of the id, to the audit or, without one, as a host warning.
  static QvGeVector3d auditNormalVector(const QvGeVector3d& normal, QvDbAuditInfo* info, const QvDbObjectId& id);

  QvDbObjectId plotStyleNameId;
  QvDbObjectId linetypeId;
  QvDbObjectId materialId;
  std::uint32_t color = std::uint32_t(kColorByLayer) << 24;
  QvDbObjectId colorObjectId;
  std::uint32_t transparency = 0;
  double linetypeScale = 1.0;
  std::int16_t lineWeight = -1;
  QvDbObjectId layerId;
  std::uint8_t plotStyleType = 0;
  std::uint8_t entityFlags = 0;
  QvBinaryData savedGraphics;

private:
  void releaseNeighbourLinks();

  mutable QvDbNeighbourLinks* m_links = nullptr;
};

// The base of every graphical object: layer, colour, transparency, linetype and its
// scale, lineweight, plot style, material, visibility and shadows, filed in DWG and DXF
// form after the object part.
class QvDbEntity : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbEntity);

  // The setters answer a result code, 0 on success; each starts with the write check.
  //
  // A named colour on an entity of a database with named objects refers to its colour
  // object in "ACAD_COLOR" (made when missing) and keeps the nearest index; any other
  // colour is kept as its word.
  virtual int setColor(const QvCmColor& color, bool doSubents = true);
  // The colour object's colour as a true colour when there is one, else the word.
  virtual EntityColor getColor() const;
  virtual int setColorIndex(std::int16_t index, bool doSubents = true);
  // A colour object; its nearest index becomes the word (a null id leaves the word).
  virtual int setColorById(const QvDbObjectId& colorId, bool doSubents = true);
  virtual int setTransparency(std::uint32_t transparency, bool doSubents = true);
  // Types 0 to 3 (5 beyond); the id is kept only for 3.
  virtual int setPlotStyleByType(int type, const QvDbObjectId& id, bool doSubents = true);
  virtual int setPlotStyleByName(const QvString& name, bool doSubents = true);
  virtual int setLayerId(const QvDbObjectId& id, bool doSubents = true);
  // The by-name setters check write access first; 65 without a database, 17 for a name
  // the layer table lacks (the plot-style names likewise), and the not-that-kind error
  // for a table or dictionary id of another class.
  virtual int setLayerByName(const QvString& name, bool doSubents = true);
  virtual int setLinetypeId(const QvDbObjectId& id, bool doSubents = true);
  // 65 without a database, 23 for a name the linetype table lacks.
  virtual int setLinetypeByName(const QvString& name, bool doSubents = true);
  virtual int setMaterialId(const QvDbObjectId& id, bool doSubents = true);
  // 65 without a database, 23 for a name the material dictionary lacks.
  virtual int setMaterialByName(const QvString& name, bool doSubents = true);
  virtual int setLinetypeScale(double scale, bool doSubents = true);
  // Invisible for exactly 1.
  virtual int setVisibility(int visibility, bool doSubents = true);
  virtual int setLineWeight(std::int16_t lineWeight, bool doSubents = true);
  virtual bool castsShadows() const;
  virtual void setCastsShadows(bool casts);
  virtual bool receivesShadows() const;
  virtual void setReceivesShadows(bool receives);
  virtual bool entityTrueQuery() const;
  virtual bool isPlanar() const { return false; }
  // The entity's plane and how it lies there; the base answers 4.
  virtual int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const { return eNotApplicable; }
  // Each geometric class transforms itself; the base answers 4.
  virtual int transformInPlace(const QvGeMatrix4x4& matrix);
  // A clone transformed in place, or the transformation's failure.
  virtual int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const;
  // Called last by setPropertiesFromDatabase with its database.
  virtual int databaseDefaultsHook(QvDbDatabase* database, bool doSubents) { return eOk; }

  QvDbObjectId getLayerId() const;
  QvDbObjectId getLinetypeId() const;
  QvDbObjectId getMaterialId() const;
  QvDbObjectId plotStyleNameId() const;
  int plotStyleType() const;
  std::int16_t colorIndex() const;
  // The colour with its names: the colour object's when there is one.
  QvCmColor fullColor() const;
  std::uint32_t transparency() const;
  double linetypeScale() const;
  std::int16_t lineWeight() const;
  int visibility() const;
  const QvBinaryData& savedGraphics() const;
  // The first block table record up the owner chain, null when there is none.
  QvDbObjectId blockId() const;
  // Whether the owner chain reaches the paper-space record before the model-space one.
  bool isInPaperSpace() const;
  // Copies layer, colour, transparency, linetype and its scale, lineweight, plot style,
  // flags and material of the other entity.
  void setPropertiesFrom(const QvDbEntity* other, bool doSubents = true);
  // The current properties of the database (the entity's own, else the one given): 65
  // without either, 26 when both exist and differ.
  int setPropertiesFromDatabase(QvDbDatabase* database = nullptr, bool doSubents = true);
  // Extended data follows the entity's transformation.
  void transformXData(const QvGeMatrix4x4& matrix);

  // The entity part of the copy form, through an in-memory filer: the destination takes
  // the source's database and its properties.
  static void copyEntityPartFrom(const QvDbEntity* source, QvDbEntity* destination);
  // The neighbours a file recorded, null when there are none.
  QvDbObjectId linkedPreviousEntityId() const;
  QvDbObjectId linkedNextEntityId() const;

  // ---- Drawing, extents and explode (QvDbEntityDrawing.cpp) ----
  //
  // Sub-entity traits get, after the read check, the layer, the colour word, the
  // linetype, the lineweight, the linetype scale, the thickness and the plot style, as
  // they are (by layer and by block included). Answers kDrawableIsAnEntity, with
  // kDrawableIsInvisible for an invisible entity.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  // Draws the stored graphics through the QvDbEntityWithGrDataPE of the class; without
  // one draws nothing and answers true.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The extents of what the entity draws; eNullExtents when it draws nothing.
  int geometricExtents(QvGeExtents3d& extents) const override;
  // The simpler entities the entity is made of; the base has none (eNotApplicable).
  virtual int explode(QvArray<QvRxObjectPtr>& pieces) const;
  // The simple entities the entity's drawing makes; eCannotExplodeEntity for none.
  int explodeGeometry(QvArray<QvRxObjectPtr>& pieces) const;
  // Appends the pieces of explode (or explodeGeometry) to the block and their ids to the
  // array when one is given; a failing explode adds nothing and is the answer.
  int explodeToBlock(QvDbBlockTableRecord* block, QvArray<QvDbObjectId>* ids = nullptr) const;
  int explodeGeometryToBlock(QvDbBlockTableRecord* block, QvArray<QvDbObjectId>* ids = nullptr) const;
  // Replaces an entity that the file version cannot hold by what its drawing makes:
  // nothing erases it; one piece takes its place (its identity when handOver is set or
  // the piece is in a database, else the piece is the replacement); several go into a
  // new anonymous block "*X" whose new reference, with the entity's properties, takes its
  // place so (eNoDatabase for an entity outside a drawing, eNotInitializedYet while the
  // block reference class is not registered). R12 and older versions take the pieces
  // the R12 explode makes, by the host's R12SaveDeviation and R12SaveAccuracy.
  static int explodeToEntities(QvSmartPtr<QvDbEntity>& replacement, QvDbEntity* entity, int version, bool handOver);

  // Grips, stretch and snap points through the QvDbGripPointsPE of the class; without
  // one eNotImplemented, but the moves translate the entity by the offset of the first
  // index's point from its grip (an index outside either array throws
  // QvError_InvalidIndex; no index at all answers eInvalidInput).
  virtual int gripPoints(QvGePoint3dArray& points) const;
  virtual int moveGrips(const QvGePoint3dArray& points, const QvArray<std::int32_t>& indices);
  virtual int stretchPoints(QvGePoint3dArray& points) const;
  virtual int moveStretchPoints(const QvGePoint3dArray& points, const QvArray<std::int32_t>& indices);
  virtual int snapPoints(int snapMode, std::int32_t selectionMarker, const QvGePoint3d& pickPoint,
                         const QvGePoint3d& lastPoint, const QvGeMatrix4x4& worldToEye, QvGePoint3dArray& points,
                         const QvGeMatrix4x4& insertion) const;

  // Hands the entity's container path, innermost first, with the flag to the model of
  // its graphics node; without a node nothing happens. A path of ids runs outward in,
  // from a reference in the owner's block to the entity (eInvalidInput when empty).
  int markInGraphicsModel(bool on, const QvArray<QvDbObjectId>* idPath = nullptr) const;

  // Into an owner that keeps an entity list: appended to it; else the object's placing.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;
  // The fields through the copy filer, then copies of the other's owned entities.
  void copyContentsFrom(const QvRxObject* source) override;

  // The entity part is one declaration of fields (QvDbEntityFiling.cpp); a class
  // derived from the entity declares its own part with QV_ENTITY_FIELDS_FILING.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // An R12 entity starts in model space; its groups come in one run (readDxfR12Group).
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;
  // An R12 file leaves out, without a message, every entity of a type that release
  // does not know.
  void writeDxf(QvDbDxfFiler* filer) const override;
  // Partial records of the entity class carry one value and change nothing.
  void replayPartialUndo(QvDbDwgFiler* filer, const QvRxClass* recordClass) override;
  // An entity that takes this one's identity takes its place in the owner's list of an
  // older file too (the neighbours recorded until the owner has placed it): the new
  // object must be an entity. Swapping ids, the other object must be an entity, and
  // the two exchange their neighbour links.
  void handOverHook(QvDbObject* newObject) override;
  void idSwapHook(const QvDbObjectId& otherId, bool swapXData, bool swapExtensionDictionaries) override;
  // The object's clone, whose graphics-changed state is the source's.
  QvSmartPtr<QvDbObject> deepCloneInto(QvDbIdMapping& mapping) const override;
  QvSmartPtr<QvDbObject> wblockCloneInto(QvDbIdMapping& mapping) const override;

  QvDbEntityImpl* entityImpl() const { return static_cast<QvDbEntityImpl*>(objectImpl()); }

protected:
  explicit QvDbEntity(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
  bool ownerSetByLoader() const override;
  // One group of an R12 entity: a class takes the codes its own fields declare and hands
  // the others to its base, down to the entity part. False when no field takes the code.
  virtual bool readDxfR12Group(int code, QvDbDxfFiler* filer);

private:
  // The entity's own fields in DWG form, without the object part.
  void readEntityPart(QvDbDwgFiler* filer);
  void writeEntityPart(QvDbDwgFiler* filer) const;
  void repairLoadedReferences(QvDbDwgFiler* filer);
};

// The filing members of an entity class, declared in its class body.
#define QV_DECLARE_ENTITY_FIELDS_FILING()                       \
public:                                                         \
  int readDwgData(QvDbDwgFiler* filer) override;                \
  void writeDwgData(QvDbDwgFiler* filer) const override;        \
  int readDxfData(QvDbDxfFiler* filer) override;                \
  void writeDxfData(QvDbDxfFiler* filer) const override;        \
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;     \
                                                                \
protected:                                                      \
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override; \
                                                                \
public:

// Their definitions for a class whose own part is the declaration Fields (see
// QvDwgFieldIo.h), run over the Impl that impl() answers, after the base's part: DWG in
// and out (the copy filer among them), the DXF section under the class's name, and the
// R12 groups, which the class takes before its base. The expanding file includes
// QvDxfFieldIo.h.
#define QV_ENTITY_FIELDS_FILING(Entity, Base, impl, Fields)                            \
  QV_DWG_FIELDS_FILING(Entity, Base, impl, Fields)                                     \
  int Entity::readDxfData(QvDbDxfFiler* filer)                                         \
  {                                                                                    \
    if (const int result = Base::readDxfData(filer))                                   \
      return result;                                                                   \
    readDxfSection<Fields>(filer, Entity::classDescriptor()->className(), *impl());    \
    return eOk;                                                                        \
  }                                                                                    \
  void Entity::writeDxfData(QvDbDxfFiler* filer) const                                 \
  {                                                                                    \
    Base::writeDxfData(filer);                                                         \
    writeDxfSection<Fields>(filer, Entity::classDescriptor()->className(),             \
                            std::as_const(*impl()));                                   \
  }                                                                                    \
  bool Entity::readDxfR12Group(int code, QvDbDxfFiler* filer)                          \
  {                                                                                    \
    return readDxfFields<Fields>(filer, code, kDxfR12, *impl()) ||                     \
           Base::readDxfR12Group(code, filer);                                         \
  }                                                                                    \
  void Entity::writeDxfR12Data(QvDbDxfFiler* filer) const                              \
  {                                                                                    \
    Base::writeDxfR12Data(filer);                                                      \
    writeDxfFields<Fields>(filer, kDxfR12, std::as_const(*impl()));                    \
  }
