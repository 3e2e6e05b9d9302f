#pragma once
#include "solids/brep/QvBrEntity.h"

#include <vector>

class QvGeNurbCurve2d;

namespace ACIS {
class Coedge;
}

// Where a traversal stands: the first and current element of a ring of the model's
// topology, and whether it has stepped since the first. A ring read from a file that
// never comes back to its first element ends after as many steps as the model has
// records.
class QvBrImpTraverser
{
public:
  virtual ~QvBrImpTraverser() = default;

  virtual bool isDone() const;
  std::int32_t stepNext();
  virtual std::int32_t restartAt();
  virtual bool isSamePosition(const QvBrImpTraverser& other) const;
  ACIS::ENTITY* currentElement() const { return m_current; }
  ACIS::ENTITY* firstElement() const { return m_first; }
  const std::shared_ptr<ACIS::File>& model() const { return m_model; }
  // First and current become the element, in the model of the handle given.
  void setFirstElement(const std::shared_ptr<ACIS::File>& model, ACIS::ENTITY* element);

protected:
  // The element after the current one, the ring closed at its end.
  virtual ACIS::ENTITY* advance() = 0;
  // The container the traversal runs in.
  virtual ACIS::ENTITY* ownerElement() const = 0;
  void setCurrent(ACIS::ENTITY* element) { m_current = element; }
  bool moved() const { return m_moved; }
  void setMoved(bool moved) { m_moved = moved; }

private:
  std::shared_ptr<ACIS::File> m_model;
  ACIS::ENTITY* m_first = nullptr;
  ACIS::ENTITY* m_current = nullptr;
  bool m_moved = false;
  int m_steps = 0;
};

// Steps through a ring: set it to a container, then take the current element and step
// until done. Copies move together.
class QvBrTraverser
{
public:
  virtual ~QvBrTraverser() = default;
  bool done() const { return m_imp->isDone(); }
  std::int32_t next() { return m_imp->stepNext(); }
  std::int32_t restart() { return m_imp->restartAt(); }
  // Both stand at the same element of the same container.
  bool isEqualTo(const QvBrTraverser& other) const { return m_imp->isSamePosition(*other.m_imp); }

protected:
  explicit QvBrTraverser(std::shared_ptr<QvBrImpTraverser> imp)
      : m_imp(std::move(imp))
  {
  }
  template <class Imp> Imp& imp() const { return static_cast<Imp&>(*m_imp); }
  // A handle of the class on the current element; throws the status without one.
  template <class Handle> Handle currentHandle(std::int32_t status) const;

private:
  std::shared_ptr<QvBrImpTraverser> m_imp;
};

// The faces of the model, in table order.
class QvBrBrepFaceTraverser : public QvBrTraverser
{
public:
  QvBrBrepFaceTraverser();
  std::int32_t setBrep(const QvBrBrep& brep);
  QvBrFace getFace() const;
};

// Every edge of the model once, degenerate edges left out, in table order.
class QvBrBrepEdgeTraverser : public QvBrTraverser
{
public:
  QvBrBrepEdgeTraverser();
  std::int32_t setBrep(const QvBrBrep& brep);
  QvBrEdge getEdge() const;
};

class QvBrBrepComplexTraverser : public QvBrTraverser
{
public:
  QvBrBrepComplexTraverser();
  std::int32_t setBrep(const QvBrBrep& brep);
  QvBrComplex getComplex() const;
};

class QvBrComplexShellTraverser : public QvBrTraverser
{
public:
  QvBrComplexShellTraverser();
  std::int32_t setComplex(const QvBrComplex& complex);
  QvBrShell getShell() const;
};

class QvBrShellFaceTraverser : public QvBrTraverser
{
public:
  QvBrShellFaceTraverser();
  std::int32_t setShell(const QvBrShell& shell);
  QvBrFace getFace() const;
};

class QvBrFaceLoopTraverser : public QvBrTraverser
{
public:
  QvBrFaceLoopTraverser();
  std::int32_t setFace(const QvBrFace& face);
  QvBrLoop getLoop() const;
};

class QvBrEdgeLoopTraverser;

// The edges of a loop in loop order, from the start of its ring.
class QvBrLoopEdgeTraverser : public QvBrTraverser
{
public:
  QvBrLoopEdgeTraverser();
  // 8 for a loop without coedges or of one coedge on a degenerate edge.
  std::int32_t setLoop(const QvBrLoop& loop);
  // At the edge-loop traverser's current coedge, within that coedge's loop.
  std::int32_t setEdgeAndLoop(const QvBrEdgeLoopTraverser& edgeLoops);
  QvBrEdge getEdge() const;
  // The loop runs along the edge.
  bool getEdgeOrientToLoop() const;
  // A new curve owned by the caller, running in loop direction; null without a curve.
  QvGeCurve3d* getOrientedCurve() const;
  // The edge's curve in the parameter plane of the loop's face, running along the edge;
  // kBrNoLoopElement when the model has none.
  std::int32_t getParamCurve(QvGeNurbCurve2d& curve) const;
};

// The vertices of a loop in loop order, each once.
class QvBrLoopVertexTraverser : public QvBrTraverser
{
public:
  QvBrLoopVertexTraverser();
  std::int32_t setLoop(const QvBrLoop& loop);
  QvBrVertex getVertex() const;
};

// The loops around an edge, one per coedge.
class QvBrEdgeLoopTraverser : public QvBrTraverser
{
public:
  QvBrEdgeLoopTraverser();
  std::int32_t setEdge(const QvBrEdge& edge);
  QvBrLoop getLoop() const;

private:
  friend class QvBrLoopEdgeTraverser;
  ACIS::Coedge* currentCoedge() const;
};
