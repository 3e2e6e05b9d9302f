#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvError.h"
#include "solids/acis/AcisFile.h"

#include <cstdint>
#include <memory>

class QvGeCurve3d;
class QvGeSurface;


// Read-only handles on the topology of one body of an ACIS model: the renderer and the
// modeler geometry walk a model through them without its classes.

// Why a handle or traverser operation failed; 0 is success.
enum QvBrStatus : std::int32_t
{
  kBrOk = 0,
  kBrNoModel = 2,
  kBrNoStart = 3,
  kBrNoLoopElement = 4,
  kBrNoGeometry = 6,
  kBrWrongArgument = 7,
  kBrEmptyContainer = 8,
  kBrNoNext = 9,
  kBrNoEntity = 10,
  kBrNotInModel = 11,
};

// Geometry kinds a handle answers beyond those of the geometry library.
inline constexpr std::int32_t kBrNoCurveKind = 54;
inline constexpr std::int32_t kBrNoSurfaceKind = 58;

// A failed handle or traverser operation: result code eInvalidInput, described as
// "BREP error" with its status.
class QvBrException : public QvError
{
public:
  explicit QvBrException(std::int32_t status);
  std::int32_t status() const { return m_status; }

private:
  std::int32_t m_status;
};

// What a handle refers to: an entity of a model, which stays alive as long as any
// handle or traverser refers to it. It is attached to the model of the entity it walks
// (a B-rep's model and body attach nothing) and detaches when it goes.
struct QvBrImpEntity : ACIS::IEventSink
{
  QvBrImpEntity() = default;
  ~QvBrImpEntity() override;
  QvBrImpEntity(const QvBrImpEntity&) = delete;
  QvBrImpEntity& operator=(const QvBrImpEntity&) = delete;

  // Refers to the entity of the model. An entity of another model moves the attachment
  // there; a null entity leaves it where it is.
  void refer(const std::shared_ptr<ACIS::File>& newModel, ACIS::ENTITY* newEntity, bool attach);
  bool refersToSame(const QvBrImpEntity& other) const { return model == other.model && entity == other.entity; }

  std::shared_ptr<ACIS::File> model;
  ACIS::ENTITY* entity = nullptr;
  // The model whose list holds this one.
  std::shared_ptr<ACIS::File> attachedTo;
};

// A handle: copies share what it refers to.
class QvBrEntity
{
public:
  QvBrEntity();
  virtual ~QvBrEntity() = default;
  QvBrEntity(const QvBrEntity&) = default;
  QvBrEntity& operator=(const QvBrEntity&) = default;

  // A B-rep is null without a model or a body; other handles never are.
  virtual bool isNull() const { return false; }
  // The same kind of handle on the same entity of the same model.
  bool isEqualTo(const QvBrEntity& other) const;

  const QvBrImpEntity& imp() const { return *m_imp; }
  // Points the handle at an entity of the model.
  void setEntity(const std::shared_ptr<ACIS::File>& model, ACIS::ENTITY* entity);

protected:
  QvBrImpEntity& mutableImp() { return *m_imp; }
  // The entity as the class wanted; throws the status when there is none.
  template <class T> T* entityAs(std::int32_t status) const;

private:
  std::shared_ptr<QvBrImpEntity> m_imp;
};

class QvBrBrep : public QvBrEntity
{
public:
  bool isNull() const override;
  // The model and its first body; a null model or one of several bodies throws 7.
  void set(const std::shared_ptr<ACIS::File>& model);
  ACIS::File* model() const;
  ACIS::Body* body() const;
  // The body's own transformation; false without a body or transformation.
  bool getTransformation(QvGeMatrix4x4& matrix) const;
};

class QvBrComplex : public QvBrEntity
{
};

class QvBrShell : public QvBrEntity
{
};

class QvBrFace : public QvBrEntity
{
public:
  // A new surface owned by the caller: a plane or cone bounded to the face.
  QvGeSurface* getSurface() const;
  // The surface's geometry kind (kBrNoSurfaceKind first); 6 without one.
  std::int32_t getSurfaceType(std::int32_t& kind) const;
  bool getOrientToSurface() const;
  // The packed colour of the face's attributes; false when it has none.
  bool getColor(std::uint32_t& color) const;
};

class QvBrVertex : public QvBrEntity
{
public:
  void getPoint(QvGePoint3d& point) const;
};

class QvBrEdge : public QvBrEntity
{
public:
  // A new curve owned by the caller, bounded to the edge; null without one.
  QvGeCurve3d* getCurve() const;
  // 23 line, 17 elliptical arc, 42 NURBS curve, kBrNoCurveKind without a curve.
  std::int32_t getCurveType() const;
  bool getOrientToCurve() const;
  // False, the vertex untouched, when the edge has none.
  bool getVertex1(QvBrVertex& vertex) const;
  bool getVertex2(QvBrVertex& vertex) const;
  // An edge without colour of its own answers with its first face's.
  bool getColor(std::uint32_t& color) const;
};

class QvBrLoop : public QvBrEntity
{
public:
  QvBrFace getFace() const;
};

// A new handle of the class on the entity.
template <class Handle> Handle brHandleOn(const std::shared_ptr<ACIS::File>& model, ACIS::ENTITY* entity)
{
  Handle handle;
  handle.setEntity(model, entity);
  return handle;
}
