#pragma once
#include "solids/acis/AcisEntity.h"

#include "geometry/QvGeParamRange.h"

#include <span>
#include <vector>

class QvGeCurve3d;
class QvGeNurbCurve3d;
class QvGeSurface;

// The boundary representation: body, lump, shell, face, loop, coedge, edge, vertex and
// wire, with the point, the transform and the colour queries of faces and edges.
namespace ACIS {

class Lump;
class Shell;
class Face;
class Loop;
class Coedge;
class Edge;
class Vertex;
class Wire;
class Point;
class Transform;

// Colour kinds, as bits of a mask.
enum ColorKind : int
{
  kColorIndex = 1,
  kColorTrue = 2,
  kColorRgb = 4,
};

// A face or an edge: its colours live in its attribute chain.
class ColoredEntity : public ENTITY
{
public:
  using ENTITY::ENTITY;
  // The first colour-index attribute's index; false when there is none.
  virtual bool getColorIndex(std::uint16_t& index) const;
  virtual bool getTrueColor(std::uint32_t& color) const;
  bool getRgbColor(double channels[3]) const;
  // Sets the colour attributes of the kinds in the mask (made when missing); with
  // removeOthers the other colour attributes go. True when some attribute was removed.
  bool setColor(std::uint32_t trueColor, std::uint16_t index, bool removeOthers, bool onlyIfUncoloured, int kinds);
  bool hasColor(int kinds) const;
  bool removeColor(int kinds);
};

class Transform : public ENTITY
{
public:
  explicit Transform(File& model)
      : ENTITY(model)
  {
  }
  Transform(File& model, const TransformValue& value)
      : ENTITY(model)
      , m_value(value)
  {
  }
  std::string typeName(std::int32_t) const override { return "transform"; }
  void fileFields(AcisFiler& filer) override;
  const TransformValue& value() const { return m_value; }
  // Applies a further matrix: the scale is folded in, the matrix multiplied and the
  // scale split out again; reflect follows the sign of the determinant.
  void compose(const QvGeMatrix4x4& matrix);
  // The matrix with the scale applied.
  QvGeMatrix4x4 fullMatrix() const;

private:
  TransformValue m_value;
};

class Point : public ENTITY
{
public:
  explicit Point(File& model, const QvGePoint3d& position = {})
      : ENTITY(model)
      , m_position(position)
  {
  }
  std::string typeName(std::int32_t) const override { return "point"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  const QvGePoint3d& position() const { return m_position; }

private:
  EntityRef m_extension;
  QvGePoint3d m_position;
};

class Body : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return "body"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Lump* firstLump() const;
  Wire* firstWire() const;
  Transform* transform() const;
  void setFirstLump(Lump* lump);
  // Every lump one shell of one planar face.
  bool isPlanarRegion() const;
  // Every lump one shell of one face without boundary.
  bool isBoundaryFreeSheet() const;
  // Every edge of every face joins two coedges, so the body encloses its volume.
  bool isClosed() const;
  void applyTransform(const QvGeMatrix4x4& matrix);
  // False without a transform.
  bool transformMatrix(QvGeMatrix4x4& matrix) const;

private:
  bool eachLumpHasOneFace(bool (Face::*test)() const) const;
  bool everyFaceIs(bool (Face::*test)() const) const;
  EntityRef m_extension, m_lump, m_wire, m_transform;
};

class Lump : public ENTITY
{
public:
  using ENTITY::ENTITY;
  // A lump of a body, or a lump over a shell (which gets the lump as its owner).
  static Lump* make(Body& body);
  static Lump* make(Shell& shell);
  std::string typeName(std::int32_t) const override { return "lump"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Lump* next() const;
  Shell* firstShell() const;
  Body* body() const;
  void setBody(Body* body) { m_body = body; }
  void setFirstShell(Shell* shell);
  void insertAfter(Lump* lump);

private:
  EntityRef m_extension, m_next, m_shell, m_body;
};

class Shell : public ENTITY
{
public:
  using ENTITY::ENTITY;
  static Shell* make(Lump& lump);
  static Shell* make(Face& face);
  std::string typeName(std::int32_t) const override { return "shell"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Shell* next() const;
  Face* firstFace() const;
  Wire* firstWire() const;
  Lump* lump() const;
  void setLump(Lump* lump) { m_lump = lump; }
  void setFirstFace(Face* face);

private:
  EntityRef m_extension, m_next, m_subshell, m_face, m_wire, m_lump;
};

class Face : public ColoredEntity
{
public:
  using ColoredEntity::ColoredEntity;
  // A forward single-sided face on a surface, owning the loops of the chain given; 87
  // without loop and surface.
  static Face* make(Loop* loop, ENTITY* surface);
  std::string typeName(std::int32_t) const override { return "face"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Face* next() const;
  Loop* firstLoop() const;
  Shell* shell() const;
  ENTITY* surface() const;
  bool isForward() const { return !m_reversed; }
  bool isDoubleSided() const { return m_doubleSided; }
  // Inside or outside, for a double-sided face: kept as read.
  bool isContainmentIn() const { return m_containmentIn; }
  void setShell(Shell* shell);
  void setDoubleSided(bool doubleSided) { m_doubleSided = doubleSided; }
  void setSense(bool reversed) { m_reversed = reversed; }
  void insertAfter(Face* face);
  // The surface record is a plane.
  bool isPlanar() const;
  bool isBoundaryFree() const;
  // Every edge of its loops joins two coedges (a face without loops: boundary-free).
  bool edgesAllShared() const;
  const QvGeParamRange& uRange() const { return m_uRange; }
  const QvGeParamRange& vRange() const { return m_vRange; }
  // Either argument may be null.
  void getRanges(QvGeParamRange* u, QvGeParamRange* v) const;
  void setRanges(const QvGeParamRange* u, const QvGeParamRange* v);
  // A new surface owned by the caller (1359 without a surface definition): a plane,
  // cone or cylinder bounded to the face's ranges, which are found from its boundary
  // and kept when not bounded yet; any other surface unbounded.
  QvGeSurface* surfaceGeometry();
  // For each direction the boundary point of the face farthest along it.
  void supportPoints(std::span<const QvGeVector3d> directions, QvGePoint3d* points) const;

private:
  QvGeSurface* planeSurface(QvGeSurface* copy);
  QvGeSurface* coneSurface(QvGeSurface* copy, int kind);
  EntityRef m_extension, m_next, m_loop, m_shell, m_subshell, m_surface;
  bool m_reversed = false;
  bool m_doubleSided = false;
  bool m_containmentIn = false;
  QvGeParamRange m_uRange, m_vRange;
};

class Loop : public ENTITY
{
public:
  using ENTITY::ENTITY;
  // A loop over a closed ring of coedges, which get the loop as their owner.
  static Loop* make(Coedge& coedge);
  // A loop whose ring follows the array's order; null entries are skipped.
  static Loop* make(std::span<Coedge* const> coedges);
  std::string typeName(std::int32_t) const override { return "loop"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Loop* next() const;
  Coedge* firstCoedge() const;
  Face* face() const;
  // 1359 when the loop has one already.
  void setFirstCoedge(Coedge* coedge);
  void setFace(Face* face);
  void appendLoop(Loop* loop);
  // The first coedge met twice walking next links from the first coedge; null when
  // the walk ends in a null link.
  Coedge* ringStart() const;
  bool isSingle() const;
  int coedgeCount() const;
  // Every coedge of the ring swaps next and previous and flips its sense.
  void reverse();

private:
  EntityRef m_extension, m_next, m_coedge, m_face;
};

class Coedge : public ENTITY
{
public:
  using ENTITY::ENTITY;
  // A ring of one on the edge, added to the edge's partner ring.
  static Coedge* make(Edge& edge, bool reversed);
  std::string typeName(std::int32_t) const override { return "coedge"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Coedge* next() const;
  Coedge* previous() const;
  Coedge* partner() const;
  Edge* edge() const;
  Loop* loop() const;
  Wire* wire() const;
  ENTITY* pcurve() const;
  bool isForward() const { return !m_reversed; }
  void setNext(Coedge* coedge);
  void setPrevious(Coedge* coedge);
  void setPartner(Coedge* coedge);
  void setLoop(Loop* loop);
  // Moves the coedge onto another edge, into its partner ring.
  void moveToEdge(Edge& edge);
  void setSense(bool reversed) { m_reversed = reversed; }
  void insertAfter(Coedge* coedge);
  // Splits the edge at a position on it: a new vertex there, a new edge on the same
  // curve for the part after it (in the coedge's direction) and a coedge on the new
  // edge after this one. Nothing without a curve.
  void splitAt(const QvGePoint3d& position);

private:
  EntityRef m_extension, m_next, m_previous, m_partner, m_edge;
  bool m_reversed = false;
  EntityRef m_owner, m_pcurve;
};

class Edge : public ColoredEntity
{
public:
  using ColoredEntity::ColoredEntity;
  // In the model of the first of curve, start and end given (87 for none).
  static Edge* make(ENTITY* curve, Vertex* start, Vertex* end, bool reversed);
  std::string typeName(std::int32_t) const override { return "edge"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  bool getColorIndex(std::uint16_t& index) const override;
  bool getTrueColor(std::uint32_t& color) const override;
  Vertex* start() const;
  Vertex* end() const;
  Coedge* coedge() const;
  ENTITY* curve() const;
  bool isForwardSense() const { return !m_reversed; }
  bool isRangeValid() const { return m_rangeValid; }
  // The parameters as stored (negated for a reversed edge).
  double startParam() const { return m_startParam; }
  double endParam() const { return m_endParam; }
  // The parameters from the vertices on the curve, negated for a reversed edge and
  // brought into a periodic curve's period; computed once, until a vertex changes.
  void computeParamRange() const;
  // The stored parameters as the curve runs: a reversed edge's negated back, or on an
  // ellipse moved by pi.
  double startParameter() const;
  double endParameter() const;
  QvGeParamRange paramInterval() const;
  // A new curve owned by the caller, bounded to the edge (the whole curve when both
  // vertices coincide); null without a curve.
  QvGeCurve3d* curveGeometry() const;
  // The same as a NURBS curve; false without a curve.
  bool curveAsNurbs(QvGeNurbCurve3d& curve) const;
  const std::string& convexity() const { return m_convexity; }
  void setStart(Vertex* vertex);
  void setEnd(Vertex* vertex);
  // Closes the partner ring again with the new coedge in it.
  void addCoedge(Coedge* coedge);
  int coedgeCount() const;
  bool isDegenerate() const;

private:
  // The face of the first coedge's loop, whose colour an uncoloured edge shows.
  const Face* colorFace() const;
  // The interval of the curve the edge covers, for its geometry.
  QvGeParamRange curveInterval() const;
  EntityRef m_extension, m_start, m_end, m_coedge, m_curve;
  mutable double m_startParam = 0.0;
  mutable double m_endParam = 1.0;
  mutable bool m_rangeValid = false;
  bool m_reversed = false;
  std::string m_convexity = "unknown";
};

class Vertex : public ENTITY
{
public:
  using ENTITY::ENTITY;
  // A vertex on a new point at the position.
  static Vertex* make(File& model, const QvGePoint3d& position);
  // A vertex on a point that others may share.
  static Vertex* make(Point& point);
  std::string typeName(std::int32_t) const override { return "vertex"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Edge* edge() const;
  // 13 without a point.
  Point* point() const;
  QvGePoint3d position() const;
  void setEdge(Edge* edge);
  // 0 when the vertex starts its edge, 1 when it ends it, 2 otherwise.
  std::int32_t endKind() const;

private:
  bool endKindHolds() const;
  EntityRef m_extension, m_edge;
  std::int32_t m_endKind = 2;
  EntityRef m_point;
};

class Wire : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return "wire"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Wire* next() const;
  Coedge* firstCoedge() const;
  ENTITY* owner() const;

private:
  EntityRef m_extension, m_next, m_coedge, m_owner, m_subshell;
  bool m_containmentIn = false;
};

} // namespace ACIS
