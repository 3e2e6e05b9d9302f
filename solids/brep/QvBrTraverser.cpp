#include "solids/brep/QvBrTraverser.h"

#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisParamCurves.h"
#include "solids/acis/AcisTopology.h"

using namespace ACIS;

namespace {

// The entity of a handle as the class wanted; throws the status without one.
template <class T> T* entityOf(const QvBrEntity& handle, std::int32_t status)
{
  T* entity = dynamic_cast<T*>(handle.imp().entity);
  if (!entity)
    throw QvBrException(status);
  return entity;
}

// The faces or the non-degenerate edges of the model, found by scanning its table.
template <class T> class TableTraverser : public QvBrImpTraverser
{
public:
  static bool wanted(const ENTITY* entity)
  {
    const T* element = dynamic_cast<const T*>(entity);
    if constexpr (std::is_same_v<T, Edge>)
      return element && !element->isDegenerate();
    return element != nullptr;
  }
  std::int32_t set(const std::shared_ptr<File>& model, Body* body)
  {
    m_body = body;
    setFirstElement(model, nullptr);
    for (int i = 0; i < model->entityCount(); ++i)
      if (wanted(model->entityAt(i))) {
        setFirstElement(model, model->entityAt(i));
        return kBrOk;
      }
    return kBrEmptyContainer;
  }

protected:
  ENTITY* advance() override
  {
    const File& model = *this->model();
    const int from = currentElement()->index() + 1;
    for (int i = 0; i < model.entityCount(); ++i)
      if (ENTITY* entity = model.entityAt((from + i) % model.entityCount()); wanted(entity))
        return entity;
    throw QvBrException(kBrNoNext);
  }
  ENTITY* ownerElement() const override { return m_body; }

private:
  Body* m_body = nullptr;
};

// A chain of next links, closed at its end by the first member of the owner.
template <class T, class Owner, T* (T::*Next)() const, Owner* (T::*OwnerOf)() const, T* (Owner::*FirstOf)() const>
class ChainTraverser : public QvBrImpTraverser
{
public:
  std::int32_t set(const std::shared_ptr<File>& model, Owner& owner)
  {
    T* first = (owner.*FirstOf)();
    if (!first)
      return kBrEmptyContainer;
    setFirstElement(model, first);
    return kBrOk;
  }

protected:
  ENTITY* advance() override
  {
    T* next = (static_cast<T*>(currentElement())->*Next)();
    if (next)
      return next;
    Owner* owner = ownerOf();
    return owner ? (owner->*FirstOf)() : nullptr;
  }
  ENTITY* ownerElement() const override { return ownerOf(); }

private:
  Owner* ownerOf() const { return firstElement() ? (static_cast<T*>(firstElement())->*OwnerOf)() : nullptr; }
};

using LumpTraverser = ChainTraverser<Lump, Body, &Lump::next, &Lump::body, &Body::firstLump>;
using ShellTraverser = ChainTraverser<Shell, Lump, &Shell::next, &Shell::lump, &Lump::firstShell>;
using FaceTraverser = ChainTraverser<Face, Shell, &Face::next, &Face::shell, &Shell::firstFace>;
using LoopTraverser = ChainTraverser<Loop, Face, &Loop::next, &Loop::face, &Face::firstLoop>;

// The coedges of a loop from the start of its ring.
class LoopCoedgeTraverser : public QvBrImpTraverser
{
public:
  std::int32_t set(const std::shared_ptr<File>& model, Loop& loop)
  {
    Coedge* start = loop.ringStart();
    if (!start)
      return kBrEmptyContainer;
    if ((!start->next() || start->next() == start) && start->edge() && start->edge()->isDegenerate())
      return kBrEmptyContainer;
    m_loop = &loop;
    m_start = start;
    setFirstElement(model, start);
    return kBrOk;
  }
  void setAt(const std::shared_ptr<File>& model, Coedge& coedge, Loop& loop)
  {
    m_loop = &loop;
    m_start = loop.ringStart();
    setFirstElement(model, &coedge);
  }
  Coedge* coedge() const
  {
    auto* coedge = static_cast<Coedge*>(currentElement());
    if (!coedge)
      throw QvBrException(kBrNoLoopElement);
    return coedge;
  }

protected:
  ENTITY* advance() override
  {
    Coedge* next = static_cast<Coedge*>(currentElement())->next();
    return next ? next : m_start;
  }
  ENTITY* ownerElement() const override { return m_loop; }

private:
  Loop* m_loop = nullptr;
  Coedge* m_start = nullptr;
};

// The coedges around an edge, through their partner links.
class PartnerTraverser : public QvBrImpTraverser
{
public:
  Coedge* coedge() const
  {
    auto* coedge = static_cast<Coedge*>(currentElement());
    if (!coedge)
      throw QvBrException(kBrNoLoopElement);
    return coedge;
  }

protected:
  ENTITY* advance() override
  {
    Coedge* next = static_cast<Coedge*>(currentElement())->partner();
    if (next)
      return next;
    const Edge* edge = ownerEdge();
    return edge ? edge->coedge() : nullptr;
  }
  ENTITY* ownerElement() const override { return ownerEdge(); }

private:
  Edge* ownerEdge() const { return firstElement() ? static_cast<Coedge*>(firstElement())->edge() : nullptr; }
};

// The vertices of a loop in a list made when it is set; the position is an index.
class VertexListTraverser : public QvBrImpTraverser
{
public:
  std::int32_t set(const std::shared_ptr<File>& model, Loop& loop)
  {
    std::vector<Vertex*> vertices;
    Coedge* start = loop.ringStart();
    int steps = model->entityCount() + 1;
    for (Coedge* coedge = start; coedge && steps-- > 0;) {
      if (const Edge* edge = coedge->edge()) {
        Vertex* from = coedge->isForward() ? edge->start() : edge->end();
        Vertex* to = coedge->isForward() ? edge->end() : edge->start();
        if (vertices.empty()) {
          vertices.push_back(from);
        } else {
          if (from != vertices.back())
            vertices.push_back(from);
          if (to != vertices.back())
            vertices.push_back(to);
        }
      }
      coedge = coedge->next();
      if (coedge == start)
        break;
    }
    while (vertices.size() >= 2 && vertices.back() == vertices.front())
      vertices.pop_back();
    if (vertices.empty())
      return kBrEmptyContainer;
    m_vertices = std::move(vertices);
    m_loop = &loop;
    m_index = 0;
    setFirstElement(model, m_vertices.front());
    return kBrOk;
  }
  bool isDone() const override { return m_index == -1 || (moved() && m_index == 0); }
  std::int32_t restartAt() override
  {
    if (m_vertices.empty())
      return kBrNoStart;
    m_index = 0;
    return QvBrImpTraverser::restartAt();
  }
  bool isSamePosition(const QvBrImpTraverser& other) const override
  {
    const auto* list = dynamic_cast<const VertexListTraverser*>(&other);
    return list && m_index != -1 && list->m_loop == m_loop && list->m_index == m_index;
  }

protected:
  ENTITY* advance() override
  {
    m_index = (m_index + 1) % int(m_vertices.size());
    return m_vertices[std::size_t(m_index)];
  }
  ENTITY* ownerElement() const override { return m_loop; }

private:
  std::vector<Vertex*> m_vertices;
  Loop* m_loop = nullptr;
  int m_index = -1;
};

} // namespace

// --- QvBrImpTraverser ---

bool QvBrImpTraverser::isDone() const
{
  return !m_current || (m_moved && m_current == m_first);
}

std::int32_t QvBrImpTraverser::stepNext()
{
  if (isDone())
    return kBrOk;
  m_moved = true;
  if (!m_first)
    return kBrNoEntity;
  m_current = ++m_steps > m_model->entityCount() + 1 ? nullptr : advance();
  return kBrOk;
}

std::int32_t QvBrImpTraverser::restartAt()
{
  if (!m_first)
    return kBrNoStart;
  m_current = m_first;
  m_moved = false;
  m_steps = 0;
  return kBrOk;
}

bool QvBrImpTraverser::isSamePosition(const QvBrImpTraverser& other) const
{
  return m_current && ownerElement() && m_current == other.m_current && ownerElement() == other.ownerElement();
}

void QvBrImpTraverser::setFirstElement(const std::shared_ptr<File>& model, ENTITY* element)
{
  m_model = model;
  m_first = m_current = element;
  m_moved = false;
  m_steps = 0;
}

template <class Handle> Handle QvBrTraverser::currentHandle(std::int32_t status) const
{
  ENTITY* current = m_imp->currentElement();
  if (!current)
    throw QvBrException(status);
  return brHandleOn<Handle>(m_imp->model(), current);
}

// --- the traversers ---

QvBrBrepFaceTraverser::QvBrBrepFaceTraverser()
    : QvBrTraverser(std::make_shared<TableTraverser<Face>>())
{
}

std::int32_t QvBrBrepFaceTraverser::setBrep(const QvBrBrep& brep)
{
  if (!brep.body())
    throw QvBrException(kBrNoModel);
  return imp<TableTraverser<Face>>().set(brep.imp().model, brep.body());
}

QvBrFace QvBrBrepFaceTraverser::getFace() const
{
  return currentHandle<QvBrFace>(kBrNoEntity);
}

QvBrBrepEdgeTraverser::QvBrBrepEdgeTraverser()
    : QvBrTraverser(std::make_shared<TableTraverser<Edge>>())
{
}

std::int32_t QvBrBrepEdgeTraverser::setBrep(const QvBrBrep& brep)
{
  if (!brep.model())
    throw QvBrException(kBrNoModel);
  return imp<TableTraverser<Edge>>().set(brep.imp().model, brep.model()->firstBody());
}

QvBrEdge QvBrBrepEdgeTraverser::getEdge() const
{
  return currentHandle<QvBrEdge>(kBrNoEntity);
}

QvBrBrepComplexTraverser::QvBrBrepComplexTraverser()
    : QvBrTraverser(std::make_shared<LumpTraverser>())
{
}

std::int32_t QvBrBrepComplexTraverser::setBrep(const QvBrBrep& brep)
{
  if (!brep.model())
    throw QvBrException(kBrNoModel);
  Body* body = brep.model()->firstBody();
  if (!body)
    throw QvBrException(kBrWrongArgument);
  return imp<LumpTraverser>().set(brep.imp().model, *body);
}

QvBrComplex QvBrBrepComplexTraverser::getComplex() const
{
  return currentHandle<QvBrComplex>(kBrNoEntity);
}

QvBrComplexShellTraverser::QvBrComplexShellTraverser()
    : QvBrTraverser(std::make_shared<ShellTraverser>())
{
}

std::int32_t QvBrComplexShellTraverser::setComplex(const QvBrComplex& complex)
{
  return imp<ShellTraverser>().set(complex.imp().model, *entityOf<Lump>(complex, kBrWrongArgument));
}

QvBrShell QvBrComplexShellTraverser::getShell() const
{
  return currentHandle<QvBrShell>(kBrNoNext);
}

QvBrShellFaceTraverser::QvBrShellFaceTraverser()
    : QvBrTraverser(std::make_shared<FaceTraverser>())
{
}

std::int32_t QvBrShellFaceTraverser::setShell(const QvBrShell& shell)
{
  return imp<FaceTraverser>().set(shell.imp().model, *entityOf<Shell>(shell, kBrWrongArgument));
}

QvBrFace QvBrShellFaceTraverser::getFace() const
{
  return currentHandle<QvBrFace>(kBrNotInModel);
}

QvBrFaceLoopTraverser::QvBrFaceLoopTraverser()
    : QvBrTraverser(std::make_shared<LoopTraverser>())
{
}

std::int32_t QvBrFaceLoopTraverser::setFace(const QvBrFace& face)
{
  return imp<LoopTraverser>().set(face.imp().model, *entityOf<Face>(face, kBrWrongArgument));
}

QvBrLoop QvBrFaceLoopTraverser::getLoop() const
{
  return currentHandle<QvBrLoop>(kBrNoNext);
}

QvBrLoopEdgeTraverser::QvBrLoopEdgeTraverser()
    : QvBrTraverser(std::make_shared<LoopCoedgeTraverser>())
{
}

std::int32_t QvBrLoopEdgeTraverser::setLoop(const QvBrLoop& loop)
{
  return imp<LoopCoedgeTraverser>().set(loop.imp().model, *entityOf<Loop>(loop, kBrNoLoopElement));
}

std::int32_t QvBrLoopEdgeTraverser::setEdgeAndLoop(const QvBrEdgeLoopTraverser& edgeLoops)
{
  Coedge* coedge = edgeLoops.imp<PartnerTraverser>().currentElement() ? edgeLoops.currentCoedge() : nullptr;
  Loop* loop = coedge ? coedge->loop() : nullptr;
  if (!loop)
    throw QvBrException(kBrWrongArgument);
  imp<LoopCoedgeTraverser>().setAt(edgeLoops.imp<PartnerTraverser>().model(), *coedge, *loop);
  return kBrOk;
}

QvBrEdge QvBrLoopEdgeTraverser::getEdge() const
{
  const LoopCoedgeTraverser& walk = imp<LoopCoedgeTraverser>();
  return brHandleOn<QvBrEdge>(walk.model(), walk.coedge()->edge());
}

bool QvBrLoopEdgeTraverser::getEdgeOrientToLoop() const
{
  return imp<LoopCoedgeTraverser>().coedge()->isForward();
}

QvGeCurve3d* QvBrLoopEdgeTraverser::getOrientedCurve() const
{
  const Coedge* coedge = imp<LoopCoedgeTraverser>().coedge();
  const Edge* edge = coedge->edge();
  if (!edge)
    throw QvBrException(kBrNoLoopElement);
  QvGeCurve3d* curve = edge->curveGeometry();
  if (curve && edge->isForwardSense() != coedge->isForward())
    curve->reverseParameter();
  return curve;
}

std::int32_t QvBrLoopEdgeTraverser::getParamCurve(QvGeNurbCurve2d& curve) const
{
  const Coedge* coedge = imp<LoopCoedgeTraverser>().coedge();
  const auto* pcurve = dynamic_cast<const PCurve*>(coedge->pcurve());
  const QvGeNurbCurve2d* source = pcurve ? pcurve->parameterCurve() : nullptr;
  if (!source)
    return kBrNoLoopElement;
  curve = *source;
  if (!coedge->isForward())
    curve.reverseParameter();
  return kBrOk;
}

QvBrLoopVertexTraverser::QvBrLoopVertexTraverser()
    : QvBrTraverser(std::make_shared<VertexListTraverser>())
{
}

std::int32_t QvBrLoopVertexTraverser::setLoop(const QvBrLoop& loop)
{
  return imp<VertexListTraverser>().set(loop.imp().model, *entityOf<Loop>(loop, kBrWrongArgument));
}

QvBrVertex QvBrLoopVertexTraverser::getVertex() const
{
  return currentHandle<QvBrVertex>(kBrNoLoopElement);
}

QvBrEdgeLoopTraverser::QvBrEdgeLoopTraverser()
    : QvBrTraverser(std::make_shared<PartnerTraverser>())
{
}

std::int32_t QvBrEdgeLoopTraverser::setEdge(const QvBrEdge& edge)
{
  Coedge* coedge = entityOf<Edge>(edge, kBrWrongArgument)->coedge();
  if (!coedge)
    throw QvBrException(kBrNoLoopElement);
  if (!coedge->loop())
    return kBrEmptyContainer;
  imp<PartnerTraverser>().setFirstElement(edge.imp().model, coedge);
  return kBrOk;
}

QvBrLoop QvBrEdgeLoopTraverser::getLoop() const
{
  return brHandleOn<QvBrLoop>(imp<PartnerTraverser>().model(), currentCoedge()->loop());
}

Coedge* QvBrEdgeLoopTraverser::currentCoedge() const
{
  return imp<PartnerTraverser>().coedge();
}
