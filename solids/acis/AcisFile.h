#pragma once
#include "runtime/QvString.h"
#include "solids/acis/AcisEntity.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class QvGeCurve3d;
class QvGeMatrix4x4;
class QvGePoint3d;
class QvGeVector3d;
class QvStreamBuf;

namespace ACIS {

class Body;
class Face;

// Type-version word of a save file: the version in the low 24 bits, the encoding
// above it; on writing, bit 31 asks for record numbers in SAT.
enum TypeVersion : std::uint32_t
{
  kTypeVersionMask = 0xffffff,
  kTypeText = 0x1000000,
  kTypeBinary = 0x2000000,
  kTypeRecordNumbers = 0x80000000,
};

// What a model lists as attached to it: the handles that walk it. The model keeps the
// list only; it tells them nothing.
class IEventSink
{
public:
  virtual ~IEventSink() = default;
};

// A model read from and written to byte streams; no exception leaves either.
class ISATConverter
{
public:
  virtual ~ISATConverter() = default;
  // Reads a SAT or SAB save file into the model; false when the read failed.
  virtual bool readFrom(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) = 0;
  // Writes the model at the type-version word's version and encoding; false on failure.
  virtual bool writeTo(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) = 0;
};

// One ACIS model in memory: its entities in record order, its subtypes and the values
// of its save-file header. It owns all of them, not the handles attached to it.
class File : public ISATConverter
{
public:
  File();
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Empties the model and sets the header values back to their defaults.
  void clear();

  // Reads a SAT or SAB save file from the stream's position. 0 on success (also for a
  // stream of 14 bytes or fewer, which is not read), else the result code: 13 for
  // malformed data, 50 for a version the model does not read (the header values read
  // stay), 8 or 1359. typeVersion, when given, receives the version and encoding.
  int readStream(QvStreamBuf* stream, std::uint32_t* typeVersion = nullptr, bool singleBody = false);
  int readBytes(std::span<const std::uint8_t> bytes, std::uint32_t* typeVersion = nullptr, bool singleBody = false);
  // Writes the model at the type-version word's version (0: its own) and encoding;
  // 0 or the result code (eNullObjectPointer without a stream).
  int writeStream(QvStreamBuf* stream, std::uint32_t typeVersion = 0);
  int writeBytes(std::string& bytes, std::uint32_t typeVersion = 0);
  // Why the last read failed, naming the record (the header when it failed there) and
  // the byte of the data at which that begins; empty after a read that did not fail.
  QvString readFailure() const;
  // The two above, every failure and exception reported as false; a model keeps no
  // form of its own for the standard-save flag.
  bool readFrom(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave) override;
  bool writeTo(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave) override;

  // The handles walking the model: attaching adds one, detaching removes it (the last
  // one takes its place), nothing when absent.
  void attachSink(IEventSink* sink);
  void detachSink(IEventSink* sink);
  const std::vector<IEventSink*>& attachedSinks() const { return m_sinks; }

  int entityCount() const { return int(m_entities.size()); }
  // Null for an index outside the table or an empty slot.
  ENTITY* entityAt(std::int64_t index) const;
  // Takes ownership; returns the position, which becomes the entity's index.
  std::int32_t addEntity(ENTITY* entity);
  // Deletes the entity and empties its slot; compact() closes the gaps.
  void releaseEntity(ENTITY* entity);
  // Drops empty slots and numbers every entity by its position.
  void compact();

  // Takes ownership; every subtype registers itself when made.
  void registerSubtype(SUBTYPE_OBJECT* subtype) { m_subtypes.push_back(subtype); }
  SUBTYPE_OBJECT* findSubtype(std::int32_t number) const;
  std::int32_t nextSubtypeNumber() { return m_subtypeNumber++; }
  void resetSubtypeNumbers();
  int subtypeCount() const { return int(m_subtypes.size()); }

  std::int32_t version() const { return m_version; }
  void setVersion(std::int32_t version) { m_version = version; }
  std::int32_t headerRecordCount() const { return m_recordCount; }
  std::int32_t headerBodyCount() const { return m_bodyCount; }
  std::int32_t flags() const { return m_flags; }
  const std::string& headerString(int which) const { return m_strings[which]; }
  double units() const { return m_units; }
  void setUnits(double units) { m_units = units; }
  double absoluteResolution() const { return m_absoluteResolution; }
  double normalResolution() const { return m_normalResolution; }

  // Deletes every colour attribute (index, true colour, RGB), unlinked from its owner.
  void removeColorAttributes();
  // Gives every face and edge the colour: kinds is a ColorKind mask (the modeler passes
  // 3 with a true colour, 1 with an index, 256 standing for the layer's); other colour
  // attributes go; with onlyIfUncoloured coloured entities keep theirs.
  void applyColor(std::uint32_t trueColor, std::uint16_t index, int kinds, bool onlyIfUncoloured);

  // Primitive solids centred at the origin, read from SAT text of version 700 made
  // from the arguments; the read's result code. A torus outside the shapes it can
  // take builds nothing (87).
  int makeBox(double x, double y, double z);
  // The part of the box below the plane through its bottom edge at +x and its top
  // edge at -x.
  int makeWedge(double x, double y, double z);
  // An elliptical frustum along z; a top radius within 1e-6 of 0 makes a cone.
  int makeFrustum(double height, double radiusX, double radiusY, double topRadius);
  int makeSphere(double radius);
  int makeTorus(double majorRadius, double minorRadius);
  // A body of one planar face bounded by the curves in order, each edge from its
  // curve's start to the next one's. False, with the model emptied, when the curves
  // are not planar or a curve has no kind the model takes.
  bool makePlanarRegion(std::span<const QvGeCurve3d* const> curves);
  // Reads filled SAT text of one body in place of the model's content.
  int readTemplateText(const std::string& text);

  // Sweeps of planar regions (AcisSweeps.cpp); ABException passes. A face copy has
  // new vertices, edges, curves and points under the matrix and a forward plane; it
  // is in no shell. Without a face, a loop or a plane they fail with 13.
  Face* copyFaceTransformed(Face* face, const QvGeMatrix4x4& matrix);
  Face* copyFaceTranslated(Face* face, const QvGeVector3d& offset);
  // The rotated copy about the axis.
  Face* transformFace(Face* face, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, double angle);
  // The plane's normal turns round and every loop runs the other way.
  void reverseFace(Face& face);
  // The axis moved into the plane of the first face; false when it is perpendicular to it.
  bool surfaceSweepDirection(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, QvGePoint3d& point,
                             QvGeVector3d& direction) const;
  // The unit direction from the axis to the face's boundary point farthest from it;
  // false when the boundary lies on both sides of the axis or on it.
  bool profileOffsetDirection(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, const Face& face,
                              QvGeVector3d& direction) const;
  // The face's normal, its radial direction and the direction it moves in for a
  // positive angle (axis x radial), all unit.
  bool revolutionFrame(const Face& face, const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection,
                       QvGeVector3d& normal, QvGeVector3d& radial, QvGeVector3d& tangent) const;
  // The first body's regions swept along their normals into a solid; false, with the
  // model unchanged, for a taper, a height within 1e-10 of 0, no body, or a boundary
  // curve that is neither a line nor an arc.
  bool extrude(double height, double taperAngle);
  // The first body's regions turned about the axis into a solid: a turn of 2 pi less
  // 1e-6 or more is a full turn. False for an angle within 1e-6 of 0, an axis
  // perpendicular to the regions, no body, a boundary curve that is neither a line nor
  // a circular arc, or a region on both sides of the axis.
  bool revolve(const QvGePoint3d& axisPoint, const QvGeVector3d& axisDirection, double angle);

  Body* firstBody() const;
  bool hasSeveralBodies() const;
  // 0 no body, 1 solid, 2 several bodies or a boundary-free sheet, 3 a planar region.
  int bodyKind() const;

  // Splitting and merging (AcisSplitMerge.cpp). A part is written as SAT text of the
  // entities it reaches and read back into a new model; the new models and curves
  // belong to the caller. ABException passes after the selection is reset.
  using Models = std::vector<std::unique_ptr<File>>;
  using Curves = std::vector<std::unique_ptr<QvGeCurve3d>>;
  // Reads the data into one model, or one model per body when it holds several; the
  // read's result code.
  static int readModelsPerBody(std::span<const std::uint8_t> bytes, Models& models);
  // False, appending nothing, when fewer than two bodies lead the table.
  bool splitBodies(Models& models);
  std::unique_ptr<File> extractBody(Body& body);
  // The curves of the wires, then one model per face; a single face without wires
  // gives the curves of its edges instead (false when it has no loop).
  bool explode(Models& models, Curves& curves);
  bool explodeFaces(Models& models, Curves& curves);
  // The face alone in its own shell, lump and body.
  std::unique_ptr<File> extractFace(Face& face);
  void collectWireCurves(Curves& curves) const;
  // The curves of the face's edges, loop by loop; false when it has no loop.
  bool collectFaceCurves(const Face& face, Curves& curves) const;
  // Moves the entities of the other models here, bodies first, leaving them empty;
  // with rewrite the result is written as SAB and read back.
  bool merge(std::span<File* const> others, bool rewrite);

private:
  void readEntities(AUXStreamIn& in, bool singleBody);
  void readHeader(AUXStreamIn& in);
  void writeEntities(AUXStreamOut& out, bool recordNumbers);
  void writeHeader(AUXStreamOut& out, std::int32_t recordCount, std::int32_t bodyCount);
  void placeByRecordNumbers();
  void bodiesFirst();
  void ensureAsmHeader();

  // What selection modes follow: none, a face's own entities, a body's.
  enum SelectionMode : int
  {
    kSelectNone = 0,
    kSelectFace = 1,
    kSelectBody = 2,
  };
  // The selection becomes the sorted indices of every entity the start reaches.
  void collectClosure(ENTITY& start);
  void collectReference(ENTITY* entity);
  void numberSelection();
  std::string writeSelection();
  static std::unique_ptr<File> readBack(const std::string& sat);
  // Edges and vertices whose links point outside an extracted part.
  void repairPartLinks();

  std::vector<ENTITY*> m_entities;
  std::vector<SUBTYPE_OBJECT*> m_subtypes;
  std::vector<std::int32_t> m_selection;
  int m_selectionMode = kSelectNone;
  // The loops, coedges and edges of the face being extracted.
  std::unordered_set<const ENTITY*> m_selectionOwn;
  std::int32_t m_subtypeNumber = 0;
  std::int32_t m_version = kDefaultSaveVersion;
  std::int32_t m_recordCount = 0;
  std::int32_t m_bodyCount = 1;
  std::int32_t m_flags = 0;
  std::string m_strings[3];
  double m_units = -1.0;
  double m_absoluteResolution = 1e-7;
  double m_normalResolution = 1e-10;
  std::vector<IEventSink*> m_sinks;
  // The last read's failure: its code (0 for none), its record (-1 the header) and the
  // byte of the data at which the record begins.
  int m_failureCode = 0;
  std::int32_t m_failureRecord = -1;
  std::size_t m_failureByte = 0;
};

} // namespace ACIS
