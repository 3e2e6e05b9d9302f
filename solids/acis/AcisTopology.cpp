#include "solids/acis/AcisTopology.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"

#include <cmath>
#include <unordered_set>

namespace ACIS {
namespace {

// Entities whose records grew a field at these versions.
constexpr std::int32_t kVersionFaceSided = 105;
constexpr std::int32_t kVersionCoedgeSenseWord = 202;

template <class T> T* as(const EntityRef& ref)
{
  return dynamic_cast<T*>(ref.get());
}

bool isColorAttribute(const Attrib* attribute, int kinds)
{
  return ((kinds & kColorIndex) && dynamic_cast<const Adesk_attached_color*>(attribute)) ||
         ((kinds & kColorTrue) && dynamic_cast<const Adesk_attached_truecolor*>(attribute)) ||
         ((kinds & kColorRgb) && dynamic_cast<const AttribST_attached_rgb_color*>(attribute));
}

// The first attribute of a class in an entity's chain.
template <class T> T* findAttribute(const ENTITY& entity)
{
  int steps = stepCap(entity);
  for (Attrib* attribute = entity.firstAttribute(); attribute && steps-- > 0; attribute = attribute->next())
    if (T* found = dynamic_cast<T*>(attribute))
      return found;
  return nullptr;
}

} // namespace

// --- ColoredEntity ---

bool ColoredEntity::getColorIndex(std::uint16_t& index) const
{
  const Adesk_attached_color* color = findAttribute<Adesk_attached_color>(*this);
  if (color)
    index = color->colorIndex();
  return color != nullptr;
}

bool ColoredEntity::getTrueColor(std::uint32_t& color) const
{
  const Adesk_attached_truecolor* attribute = findAttribute<Adesk_attached_truecolor>(*this);
  if (attribute)
    color = std::uint32_t(attribute->value());
  return attribute != nullptr;
}

bool ColoredEntity::getRgbColor(double channels[3]) const
{
  const AttribST_attached_rgb_color* attribute = findAttribute<AttribST_attached_rgb_color>(*this);
  if (attribute) {
    channels[0] = attribute->channels().x;
    channels[1] = attribute->channels().y;
    channels[2] = attribute->channels().z;
  }
  return attribute != nullptr;
}

bool ColoredEntity::hasColor(int kinds) const
{
  int steps = stepCap(*this);
  for (Attrib* attribute = firstAttribute(); attribute && steps-- > 0; attribute = attribute->next())
    if (isColorAttribute(attribute, kinds))
      return true;
  return false;
}

bool ColoredEntity::setColor(std::uint32_t trueColor, std::uint16_t index, bool removeOthers, bool onlyIfUncoloured,
                             int kinds)
{
  if (onlyIfUncoloured && hasColor(kColorIndex | kColorTrue))
    return false;
  int found = 0;
  bool removed = false;
  int steps = stepCap(*this);
  for (Attrib* attribute = firstAttribute(); attribute && steps-- > 0;) {
    Attrib* next = attribute->next();
    int kind = 0;
    if (auto* color = dynamic_cast<Adesk_attached_color*>(attribute);
        color && (kinds & kColorIndex) && !(found & kColorIndex)) {
      color->setColorIndex(index);
      kind = kColorIndex;
    } else if (auto* truecolor = dynamic_cast<Adesk_attached_truecolor*>(attribute);
               truecolor && (kinds & kColorTrue) && !(found & kColorTrue)) {
      truecolor->setValue(std::int32_t(trueColor));
      kind = kColorTrue;
    } else if (auto* rgb = dynamic_cast<AttribST_attached_rgb_color*>(attribute);
               rgb && (kinds & kColorRgb) && !(found & kColorRgb)) {
      rgb->setPacked(trueColor);
      kind = kColorRgb;
    } else if (removeOthers && isColorAttribute(attribute, kColorIndex | kColorTrue | kColorRgb)) {
      detachAttribute(attribute);
      model().releaseEntity(attribute);
      removed = true;
    }
    found |= kind;
    attribute = next;
  }
  if ((kinds & kColorIndex) && !(found & kColorIndex))
    attachAttribute(new Adesk_attached_color(model(), index));
  if ((kinds & kColorTrue) && !(found & kColorTrue)) {
    auto* attribute = new Adesk_attached_truecolor(model());
    attribute->setValue(std::int32_t(trueColor));
    attachAttribute(attribute);
  }
  if ((kinds & kColorRgb) && !(found & kColorRgb))
    attachAttribute(new AttribST_attached_rgb_color(model(), trueColor));
  return removed;
}

bool ColoredEntity::removeColor(int kinds)
{
  bool removed = false;
  int steps = stepCap(*this);
  for (Attrib* attribute = firstAttribute(); attribute && steps-- > 0;) {
    Attrib* next = attribute->next();
    if (isColorAttribute(attribute, kinds)) {
      detachAttribute(attribute);
      model().releaseEntity(attribute);
      removed = true;
    }
    attribute = next;
  }
  return removed;
}

// --- Transform and Point ---

void Transform::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  filer.beginNestedText();
  filer.transform(m_value);
}

void Transform::compose(const QvGeMatrix4x4& matrix)
{
  if (m_value.scale != 1.0) {
    m_value.matrix.postMultiply(QvGeMatrix4x4::scalingUniformOf(m_value.scale, QvGePoint3d()));
    m_value.scale = 1.0;
  }
  m_value.matrix.preMultiply(matrix);
  m_value.scale = m_value.matrix.axisScale();
  if (std::fabs(m_value.scale) > 1e-10)
    m_value.matrix.postMultiply(QvGeMatrix4x4::scalingUniformOf(1.0 / m_value.scale, QvGePoint3d()));
  m_value.reflect = m_value.matrix.det3() < 0.0;
}

QvGeMatrix4x4 Transform::fullMatrix() const
{
  QvGeMatrix4x4 matrix = m_value.matrix;
  if (m_value.scale != 1.0)
    matrix.postMultiply(QvGeMatrix4x4::scalingUniformOf(m_value.scale, QvGePoint3d()));
  return matrix;
}

void Point::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.position(m_position);
}

void Point::resolveRefs()
{
  ENTITY::resolveRefs();
  resolve(m_extension);
}

// --- Body ---

void Body::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_lump);
  filer.ref(m_wire);
  filer.ref(m_transform);
}

void Body::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_lump, &m_wire, &m_transform})
    resolve(*ref);
}

Lump* Body::firstLump() const
{
  return as<Lump>(m_lump);
}
Wire* Body::firstWire() const
{
  return as<Wire>(m_wire);
}
Transform* Body::transform() const
{
  return as<Transform>(m_transform);
}

void Body::setFirstLump(Lump* lump)
{
  m_lump = lump;
  if (lump)
    lump->setBody(this);
}

bool Body::eachLumpHasOneFace(bool (Face::*test)() const) const
{
  const Lump* lump = firstLump();
  if (!lump)
    return false;
  for (int steps = stepCap(*this); lump; lump = lump->next()) {
    if (--steps < 0)
      return false;
    const Shell* shell = lump->firstShell();
    const Face* face = shell ? shell->firstFace() : nullptr;
    if (!shell || shell->next() || !face || face->next() || !(face->*test)())
      return false;
  }
  return true;
}

bool Body::isPlanarRegion() const
{
  return eachLumpHasOneFace(&Face::isPlanar);
}
bool Body::isBoundaryFreeSheet() const
{
  return eachLumpHasOneFace(&Face::isBoundaryFree);
}

bool Body::everyFaceIs(bool (Face::*test)() const) const
{
  const Lump* lump = firstLump();
  if (!lump)
    return false;
  int steps = stepCap(*this);
  for (; lump; lump = lump->next()) {
    const Shell* shell = lump->firstShell();
    if (!shell)
      return false;
    for (; shell; shell = shell->next()) {
      const Face* face = shell->firstFace();
      if (!face)
        return false;
      for (; face; face = face->next())
        if (--steps < 0 || !(face->*test)())
          return false;
    }
  }
  return true;
}

bool Body::isClosed() const
{
  return everyFaceIs(&Face::edgesAllShared);
}

void Body::applyTransform(const QvGeMatrix4x4& matrix)
{
  if (Transform* transform = this->transform()) {
    transform->compose(matrix);
    return;
  }
  TransformValue value;
  value.matrix = matrix;
  value.scale = matrix.axisScale();
  if (std::fabs(value.scale) > 1e-10)
    value.matrix.postMultiply(QvGeMatrix4x4::scalingUniformOf(1.0 / value.scale, QvGePoint3d()));
  value.reflect = value.matrix.det3() < 0.0;
  m_transform = new Transform(model(), value);
}

bool Body::transformMatrix(QvGeMatrix4x4& matrix) const
{
  const Transform* transform = this->transform();
  if (transform)
    matrix = transform->fullMatrix();
  return transform != nullptr;
}

// --- Lump and Shell ---

Lump* Lump::make(Body& body)
{
  Lump* lump = new Lump(body.model());
  lump->m_body = &body;
  return lump;
}

Lump* Lump::make(Shell& shell)
{
  Lump* lump = new Lump(shell.model());
  lump->m_shell = &shell;
  shell.setLump(lump);
  return lump;
}

void Lump::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_shell);
  filer.ref(m_body);
}

void Lump::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_shell, &m_body})
    resolve(*ref);
}

Lump* Lump::next() const
{
  return as<Lump>(m_next);
}
Shell* Lump::firstShell() const
{
  return as<Shell>(m_shell);
}
Body* Lump::body() const
{
  return as<Body>(m_body);
}
void Lump::setFirstShell(Shell* shell)
{
  m_shell = shell;
}

void Lump::insertAfter(Lump* lump)
{
  lump->m_next = m_next.get();
  m_next = lump;
}

Shell* Shell::make(Lump& lump)
{
  Shell* shell = new Shell(lump.model());
  shell->m_lump = &lump;
  return shell;
}

Shell* Shell::make(Face& face)
{
  Shell* shell = new Shell(face.model());
  shell->m_face = &face;
  face.setShell(shell);
  return shell;
}

void Shell::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_subshell);
  filer.ref(m_face);
  if (filer.version() >= kVersionEyeAttribs)
    filer.ref(m_wire);
  filer.ref(m_lump);
}

void Shell::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_subshell, &m_face, &m_wire, &m_lump})
    resolve(*ref);
}

Shell* Shell::next() const
{
  return as<Shell>(m_next);
}
Face* Shell::firstFace() const
{
  return as<Face>(m_face);
}
Wire* Shell::firstWire() const
{
  return as<Wire>(m_wire);
}
Lump* Shell::lump() const
{
  return as<Lump>(m_lump);
}
void Shell::setFirstFace(Face* face)
{
  m_face = face;
}

// --- Face ---

Face* Face::make(Loop* loop, ENTITY* surface)
{
  if (!loop && !surface)
    fail(kAcisInvalidArgument);
  Face* face = new Face(loop ? loop->model() : surface->model());
  face->m_loop = loop;
  face->m_surface = surface;
  int steps = loop ? stepCap(*loop) : 0;
  for (; loop && steps-- > 0; loop = loop->next())
    loop->setFace(face);
  return face;
}

void Face::fileFields(AcisFiler& filer)
{
  ColoredEntity::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_loop);
  filer.ref(m_shell);
  filer.ref(m_subshell);
  filer.ref(m_surface);
  filer.logical(m_reversed, kReverseLogical);
  if (filer.version() >= kVersionFaceSided) {
    filer.logical(m_doubleSided, kSidedLogical);
    if (m_doubleSided)
      filer.logical(m_containmentIn, kContainmentLogical);
  }
}

void Face::resolveRefs()
{
  ColoredEntity::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_loop, &m_shell, &m_subshell, &m_surface})
    resolve(*ref);
}

Face* Face::next() const
{
  return as<Face>(m_next);
}
Loop* Face::firstLoop() const
{
  return as<Loop>(m_loop);
}
Shell* Face::shell() const
{
  return as<Shell>(m_shell);
}
ENTITY* Face::surface() const
{
  return m_surface.get();
}
void Face::setShell(Shell* shell)
{
  m_shell = shell;
}

void Face::insertAfter(Face* face)
{
  face->m_next = m_next.get();
  face->m_shell = m_shell.get();
  face->m_subshell = m_subshell.get();
  m_next = face;
}

bool Face::isPlanar() const
{
  return dynamic_cast<const Plane*>(surface()) != nullptr;
}

bool Face::isBoundaryFree() const
{
  const Loop* first = firstLoop();
  if (!first) {
    const ENTITY* surface = this->surface();
    if (!surface)
      return true;
    return dynamic_cast<const Sphere*>(surface) || dynamic_cast<const Torus*>(surface);
  }
  int loops = stepCap(*this);
  for (const Loop* loop = first; loop && loops-- > 0;) {
    const Coedge* start = loop->ringStart();
    if (!start)
      return true;
    const Coedge* coedge = start;
    int steps = stepCap(*this);
    do {
      const Edge* edge = coedge->edge();
      if (!edge)
        return true;
      if (!edge->isDegenerate() && edge->coedgeCount() != 2)
        return false;
      coedge = coedge->next();
    } while (coedge && coedge != start && --steps > 0);
    loop = loop->next();
    if (loop == first)
      break;
  }
  return false;
}

bool Face::edgesAllShared() const
{
  const Loop* first = firstLoop();
  if (!first)
    return isBoundaryFree();
  int loops = stepCap(*this);
  for (const Loop* loop = first; loop && loops-- > 0;) {
    const Coedge* start = loop->ringStart();
    const Coedge* coedge = start;
    for (int steps = stepCap(*this); coedge && steps-- > 0;) {
      const Edge* edge = coedge->edge();
      if (!edge || (!edge->isDegenerate() && edge->coedgeCount() != 2))
        return false;
      coedge = coedge->next();
      if (coedge == start)
        break;
    }
    loop = loop->next();
    if (loop == first)
      break;
  }
  return true;
}

// --- Loop ---

Loop* Loop::make(Coedge& coedge)
{
  Loop* loop = new Loop(coedge.model());
  loop->setFirstCoedge(&coedge);
  return loop;
}

Loop* Loop::make(std::span<Coedge* const> coedges)
{
  Loop* loop = nullptr;
  Coedge* last = nullptr;
  for (Coedge* coedge : coedges) {
    if (!coedge)
      continue;
    if (!loop) {
      loop = new Loop(coedge->model());
      loop->m_coedge = coedge;
      coedge->setLoop(loop);
    } else {
      last->insertAfter(coedge);
    }
    last = coedge;
  }
  return loop;
}

void Loop::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_coedge);
  filer.ref(m_face);
}

void Loop::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_coedge, &m_face})
    resolve(*ref);
}

Loop* Loop::next() const
{
  return as<Loop>(m_next);
}
Coedge* Loop::firstCoedge() const
{
  return as<Coedge>(m_coedge);
}
Face* Loop::face() const
{
  return as<Face>(m_face);
}

void Loop::setFirstCoedge(Coedge* coedge)
{
  if (m_coedge.get())
    fail(kAcisInconsistent);
  m_coedge = coedge;
  int steps = stepCap(*this);
  for (Coedge* member = coedge; member && steps-- > 0;) {
    member->setLoop(this);
    member = member->next();
    if (member == coedge)
      break;
  }
}

void Loop::setFace(Face* face)
{
  if (m_face.get())
    fail(kAcisInconsistent);
  m_face = face;
}

void Loop::appendLoop(Loop* loop)
{
  Loop* last = this;
  for (int steps = stepCap(*this); last->next() && steps-- > 0;)
    last = last->next();
  last->m_next = loop;
}

Coedge* Loop::ringStart() const
{
  std::unordered_set<const Coedge*> visited;
  for (Coedge* coedge = firstCoedge(); coedge; coedge = coedge->next())
    if (!visited.insert(coedge).second)
      return coedge;
  return nullptr;
}

bool Loop::isSingle() const
{
  const Coedge* start = ringStart();
  return start && (!start->next() || start->next() == start);
}

int Loop::coedgeCount() const
{
  const Coedge* start = ringStart();
  int count = 0;
  for (const Coedge* coedge = start; coedge;) {
    ++count;
    coedge = coedge->next();
    if (coedge == start)
      break;
  }
  return count;
}

void Loop::reverse()
{
  Coedge* start = ringStart();
  int steps = stepCap(*this);
  for (Coedge* coedge = start; coedge && steps-- > 0;) {
    Coedge* next = coedge->next();
    coedge->setNext(coedge->previous());
    coedge->setPrevious(next);
    coedge->setSense(coedge->isForward());
    coedge = next;
    if (coedge == start)
      break;
  }
}

// --- Coedge ---

Coedge* Coedge::make(Edge& edge, bool reversed)
{
  Coedge* coedge = new Coedge(edge.model());
  coedge->m_next = coedge;
  coedge->m_previous = coedge;
  coedge->m_edge = &edge;
  coedge->m_reversed = reversed;
  edge.addCoedge(coedge);
  return coedge;
}

void Coedge::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_previous);
  filer.ref(m_partner);
  filer.ref(m_edge);
  if (filer.version() >= kVersionCoedgeSenseWord) {
    filer.logical(m_reversed, kReverseLogical);
  } else {
    std::int32_t sense = m_reversed ? 1 : 0;
    filer.longValue(sense);
    m_reversed = sense != 0;
  }
  filer.ref(m_owner);
  filer.ref(m_pcurve);
}

void Coedge::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_previous, &m_partner, &m_edge, &m_owner, &m_pcurve})
    resolve(*ref);
}

Coedge* Coedge::next() const
{
  return as<Coedge>(m_next);
}
Coedge* Coedge::previous() const
{
  return as<Coedge>(m_previous);
}
Coedge* Coedge::partner() const
{
  return as<Coedge>(m_partner);
}
Edge* Coedge::edge() const
{
  return as<Edge>(m_edge);
}
Loop* Coedge::loop() const
{
  return as<Loop>(m_owner);
}
Wire* Coedge::wire() const
{
  return as<Wire>(m_owner);
}
ENTITY* Coedge::pcurve() const
{
  return m_pcurve.get();
}
void Coedge::setNext(Coedge* coedge)
{
  m_next = coedge;
}
void Coedge::setPrevious(Coedge* coedge)
{
  m_previous = coedge;
}
void Coedge::setPartner(Coedge* coedge)
{
  m_partner = coedge;
}
void Coedge::setLoop(Loop* loop)
{
  m_owner = loop;
}

void Coedge::moveToEdge(Edge& edge)
{
  m_edge = &edge;
  m_partner = nullptr;
  edge.addCoedge(this);
}

void Coedge::insertAfter(Coedge* coedge)
{
  Coedge* oldNext = next();
  coedge->m_next = oldNext;
  coedge->m_previous = this;
  if (oldNext)
    oldNext->m_previous = coedge;
  m_next = coedge;
  coedge->m_owner = m_owner.get();
}

void Coedge::splitAt(const QvGePoint3d& position)
{
  Edge* edge = this->edge();
  if (!edge || !edge->curve())
    return;
  Vertex* vertex = Vertex::make(model(), position);
  Edge* newEdge = nullptr;
  if (isForward()) {
    newEdge = Edge::make(edge->curve(), vertex, edge->end(), !edge->isForwardSense());
    edge->setEnd(vertex);
  } else {
    newEdge = Edge::make(edge->curve(), edge->start(), vertex, !edge->isForwardSense());
    edge->setStart(vertex);
  }
  insertAfter(Coedge::make(*newEdge, m_reversed));
}

// --- Edge ---

Edge* Edge::make(ENTITY* curve, Vertex* start, Vertex* end, bool reversed)
{
  if (!curve && !start && !end)
    fail(kAcisInvalidArgument);
  Edge* edge = new Edge(curve ? curve->model() : start ? start->model() : end->model());
  edge->m_curve = curve;
  edge->m_reversed = reversed;
  edge->setStart(start);
  edge->setEnd(end);
  return edge;
}

void Edge::fileFields(AcisFiler& filer)
{
  ColoredEntity::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  const bool hasParams = filer.version() >= kVersionEdgeParams;
  // An edge read without its parameters gets them from its vertices before they go out.
  if (hasParams && !filer.reading())
    computeParamRange();
  filer.ref(m_start);
  if (hasParams)
    filer.real(m_startParam);
  filer.ref(m_end);
  if (hasParams)
    filer.real(m_endParam);
  filer.ref(m_coedge);
  filer.ref(m_curve);
  filer.logical(m_reversed, kReverseLogical);
  if (hasParams) {
    filer.string(m_convexity);
    if (filer.reading())
      m_rangeValid = true;
  }
}

void Edge::resolveRefs()
{
  ColoredEntity::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_start, &m_end, &m_coedge, &m_curve})
    resolve(*ref);
}

Vertex* Edge::start() const
{
  return as<Vertex>(m_start);
}
Vertex* Edge::end() const
{
  return as<Vertex>(m_end);
}
Coedge* Edge::coedge() const
{
  return as<Coedge>(m_coedge);
}
ENTITY* Edge::curve() const
{
  return m_curve.get();
}

const Face* Edge::colorFace() const
{
  const Coedge* first = coedge();
  const Loop* loop = first ? first->loop() : nullptr;
  return loop ? loop->face() : nullptr;
}

bool Edge::getColorIndex(std::uint16_t& index) const
{
  if (ColoredEntity::getColorIndex(index))
    return true;
  const Face* face = colorFace();
  return face && face->getColorIndex(index);
}

bool Edge::getTrueColor(std::uint32_t& color) const
{
  if (ColoredEntity::getTrueColor(color))
    return true;
  const Face* face = colorFace();
  return face && face->getTrueColor(color);
}

void Edge::setStart(Vertex* vertex)
{
  m_start = vertex;
  if (vertex)
    vertex->setEdge(this);
  m_rangeValid = false;
}

void Edge::setEnd(Vertex* vertex)
{
  m_end = vertex;
  if (vertex)
    vertex->setEdge(this);
  m_rangeValid = false;
}

void Edge::addCoedge(Coedge* coedge)
{
  Coedge* first = this->coedge();
  if (!first) {
    m_coedge = coedge;
    return;
  }
  Coedge* last = first;
  for (int steps = stepCap(*this); last->partner() && last->partner() != first;) {
    if (--steps < 0)
      fail(kAcisInconsistent);
    last = last->partner();
  }
  last->setPartner(coedge);
  coedge->setPartner(first);
}

int Edge::coedgeCount() const
{
  const Coedge* first = coedge();
  int count = 0;
  for (const Coedge* coedge = first; coedge && count < stepCap(*this);) {
    ++count;
    coedge = coedge->partner();
    if (coedge == first)
      break;
  }
  return count;
}

bool Edge::isDegenerate() const
{
  return start() == end() && !curve();
}

// --- Vertex and Wire ---

Vertex* Vertex::make(File& model, const QvGePoint3d& position)
{
  return make(*new Point(model, position));
}

Vertex* Vertex::make(Point& point)
{
  Vertex* vertex = new Vertex(point.model());
  vertex->m_point = &point;
  return vertex;
}

void Vertex::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_edge);
  if (filer.version() >= kVersionHeaderFlags) {
    if (!filer.reading() && !endKindHolds())
      m_endKind = endKind();
    filer.longValue(m_endKind);
  } else if (filer.reading()) {
    m_endKind = 2;
  }
  filer.ref(m_point);
}

void Vertex::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_edge, &m_point})
    resolve(*ref);
}

Edge* Vertex::edge() const
{
  return as<Edge>(m_edge);
}

Point* Vertex::point() const
{
  Point* point = as<Point>(m_point);
  if (!point)
    fail(kAcisMalformed);
  return point;
}

QvGePoint3d Vertex::position() const
{
  return point()->position();
}
void Vertex::setEdge(Edge* edge)
{
  m_edge = edge;
}

// The stored kind still names this vertex's end of its edge; 2 (not known) always holds.
// Both ends of a closed edge are this vertex, so either kind read holds there.
bool Vertex::endKindHolds() const
{
  if (m_endKind == 2)
    return true;
  const Edge* edge = m_endKind == 0 || m_endKind == 1 ? this->edge() : nullptr;
  return edge && (m_endKind == 0 ? edge->start() : edge->end()) == this;
}

std::int32_t Vertex::endKind() const
{
  const Edge* edge = this->edge();
  if (edge && edge->start() == this)
    return 0;
  if (edge && edge->end() == this)
    return 1;
  return 2;
}

void Wire::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  if (filer.version() >= kVersionStringMarker)
    filer.ref(m_extension);
  filer.ref(m_next);
  filer.ref(m_coedge);
  filer.ref(m_owner);
  if (filer.version() >= kVersionEyeAttribs) {
    filer.ref(m_subshell);
    filer.logical(m_containmentIn, kContainmentLogical);
  }
}

void Wire::resolveRefs()
{
  ENTITY::resolveRefs();
  for (EntityRef* ref : {&m_extension, &m_next, &m_coedge, &m_owner, &m_subshell})
    resolve(*ref);
}

Wire* Wire::next() const
{
  return as<Wire>(m_next);
}
Coedge* Wire::firstCoedge() const
{
  return as<Coedge>(m_coedge);
}
ENTITY* Wire::owner() const
{
  return m_owner.get();
}

} // namespace ACIS
