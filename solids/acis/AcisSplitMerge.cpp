#include "solids/acis/AcisFile.h"

#include "geometry/QvGeCurve3d.h"
#include "runtime/QvResult.h"
#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisTopology.h"

#include <algorithm>

namespace ACIS {
namespace {

// A text stream that keeps the record indices an entity's record refers to and writes
// nothing that is used.
class ReferenceCollector : public AUXStreamOutTextOD
{
public:
  ReferenceCollector(std::string& scratch, std::int32_t version)
      : AUXStreamOutTextOD(scratch, version, 1e-7)
  {
  }
  void writeEntityRef(std::int32_t index) override { found.push_back(index); }
  std::vector<std::int32_t> found;
};

bool isAsmHeader(const ENTITY* entity)
{
  return dynamic_cast<const Attrib_Unknown_AsmHeader*>(entity) != nullptr;
}

// Resets the selection mode however the operation ends.
class SelectionModeScope
{
public:
  SelectionModeScope(int& mode, int value)
      : m_mode(mode)
  {
    m_mode = value;
  }
  ~SelectionModeScope() { m_mode = 0; }
  SelectionModeScope(const SelectionModeScope&) = delete;
  SelectionModeScope& operator=(const SelectionModeScope&) = delete;

private:
  int& m_mode;
};

// A ring of links read from a file ends within as many steps as the model has records.
template <class T, class Next> void walkRing(T* first, int cap, Next next, auto&& visit)
{
  for (T* item = first; item && cap-- > 0;) {
    visit(*item);
    item = next(*item);
    if (item == first)
      break;
  }
}

} // namespace

int File::readModelsPerBody(std::span<const std::uint8_t> bytes, Models& models)
{
  auto model = std::make_unique<File>();
  const int result = model->readBytes(bytes);
  if (result != eOk)
    return result;
  try {
    if (model->splitBodies(models))
      return eOk;
  } catch (const QvError& error) {
    return error.resultCode();
  }
  models.push_back(std::move(model));
  return eOk;
}

void File::collectReference(ENTITY* entity)
{
  if (!entity || m_selectionMode == kSelectNone || dynamic_cast<Body*>(entity))
    return;
  if (m_selectionMode == kSelectFace) {
    if (dynamic_cast<Shell*>(entity) || dynamic_cast<Face*>(entity) || dynamic_cast<Lump*>(entity) ||
        dynamic_cast<Wire*>(entity) || equalsNoCase(entity->typeName(m_version), "subshell"))
      return;
    // Partner coedges and the edges of vertices lead to the other faces of the shell.
    if ((dynamic_cast<Loop*>(entity) || dynamic_cast<Coedge*>(entity) || dynamic_cast<Edge*>(entity)) &&
        !m_selectionOwn.contains(entity))
      return;
  }
  m_selection.push_back(entity->index());
}

void File::collectClosure(ENTITY& start)
{
  compact();
  m_selection.clear();
  std::string scratch;
  const auto visit = [&](ENTITY& entity) {
    ReferenceCollector collector(scratch, m_version);
    writeEntityRecord(entity, collector);
    scratch.clear();
    for (const std::int32_t index : collector.found)
      collectReference(entityAt(index));
  };
  visit(start);
  std::ranges::sort(m_selection);
  m_selection.erase(std::unique(m_selection.begin(), m_selection.end()), m_selection.end());
  std::vector<std::int32_t> frontier = m_selection;
  while (!frontier.empty()) {
    const std::vector<std::int32_t> before = m_selection;
    for (const std::int32_t index : frontier)
      visit(*entityAt(index));
    std::ranges::sort(m_selection);
    m_selection.erase(std::unique(m_selection.begin(), m_selection.end()), m_selection.end());
    frontier.clear();
    std::ranges::set_difference(m_selection, before, std::back_inserter(frontier));
  }
  resetSubtypeNumbers();
}

void File::numberSelection()
{
  for (ENTITY* entity : m_entities)
    if (entity)
      entity->setIndex(-1);
  for (std::size_t i = 0; i < m_selection.size(); ++i)
    m_entities[std::size_t(m_selection[i])]->setIndex(std::int32_t(i));
}

std::string File::writeSelection()
{
  std::string sat;
  AUXStreamOutTextOD out(sat, m_version, m_absoluteResolution);
  std::int32_t bodies = 0;
  std::vector<ENTITY*> selected;
  for (const std::int32_t index : m_selection) {
    selected.push_back(m_entities[std::size_t(index)]);
    bodies += dynamic_cast<Body*>(selected.back()) != nullptr;
  }
  writeHeader(out, std::int32_t(selected.size()), bodies);
  for (ENTITY* entity : selected) {
    out.writeRecordNumber(entity->index());
    writeEntityRecord(*entity, out);
  }
  out.writeEndMarker();
  return sat;
}

std::unique_ptr<File> File::readBack(const std::string& sat)
{
  auto model = std::make_unique<File>();
  model->readBytes(std::span(reinterpret_cast<const std::uint8_t*>(sat.data()), sat.size()));
  return model;
}

void File::repairPartLinks()
{
  for (ENTITY* entity : m_entities) {
    if (auto* coedge = dynamic_cast<Coedge*>(entity)) {
      if (Edge* edge = coedge->edge(); edge && !edge->coedge())
        edge->addCoedge(coedge);
    } else if (auto* edge = dynamic_cast<Edge*>(entity)) {
      for (Vertex* vertex : {edge->start(), edge->end()})
        if (vertex && !vertex->edge())
          vertex->setEdge(edge);
    }
  }
}

std::unique_ptr<File> File::extractBody(Body& body)
{
  collectClosure(body);
  m_selection.insert(m_selection.begin(), body.index());
  numberSelection();
  const std::string sat = writeSelection();
  compact();
  resetSubtypeNumbers();
  std::unique_ptr<File> part = readBack(sat);
  part->repairPartLinks();
  return part;
}

bool File::splitBodies(Models& models)
{
  SelectionModeScope mode(m_selectionMode, kSelectBody);
  compact();
  std::vector<Body*> bodies;
  for (std::size_t i = isAsmHeader(entityAt(0)) ? 1 : 0; i < m_entities.size(); ++i) {
    auto* body = dynamic_cast<Body*>(m_entities[i]);
    if (!body)
      break;
    bodies.push_back(body);
  }
  if (bodies.size() < 2)
    return false;
  for (Body* body : bodies)
    models.push_back(extractBody(*body));
  return true;
}

std::unique_ptr<File> File::extractFace(Face& face)
{
  Shell* shell = face.shell();
  Lump* lump = shell ? shell->lump() : nullptr;
  Body* body = lump ? lump->body() : nullptr;
  m_selectionOwn.clear();
  const int cap = entityCount() + 1;
  walkRing(
      face.firstLoop(), cap, [](Loop& loop) { return loop.next(); },
      [&](Loop& loop) {
        m_selectionOwn.insert(&loop);
        walkRing(
            loop.firstCoedge(), cap, [](Coedge& coedge) { return coedge.next(); },
            [&](Coedge& coedge) {
              m_selectionOwn.insert(&coedge);
              m_selectionOwn.insert(coedge.edge());
            });
      });
  collectClosure(face);
  m_selectionOwn.clear();
  for (ENTITY* owner : {static_cast<ENTITY*>(body), static_cast<ENTITY*>(lump), static_cast<ENTITY*>(shell),
                        static_cast<ENTITY*>(&face)})
    if (owner)
      m_selection.push_back(owner->index());
  std::ranges::sort(m_selection);
  m_selection.erase(std::unique(m_selection.begin(), m_selection.end()), m_selection.end());
  numberSelection();

  // The part's shell, lump and body lead to the face through their first members.
  Face* firstFace = shell ? shell->firstFace() : nullptr;
  Shell* firstShell = lump ? lump->firstShell() : nullptr;
  Lump* firstLump = body ? body->firstLump() : nullptr;
  const auto putBack = [&] {
    if (shell)
      shell->setFirstFace(firstFace);
    if (lump)
      lump->setFirstShell(firstShell);
    if (body && firstLump)
      body->setFirstLump(firstLump);
    if (lump && body)
      lump->setBody(body);
  };
  if (shell)
    shell->setFirstFace(&face);
  if (lump)
    lump->setFirstShell(shell);
  if (body)
    body->setFirstLump(lump);
  std::string sat;
  try {
    sat = writeSelection();
  } catch (...) {
    putBack();
    compact();
    resetSubtypeNumbers();
    throw;
  }
  putBack();
  compact();
  resetSubtypeNumbers();
  std::unique_ptr<File> part = readBack(sat);
  part->repairPartLinks();
  return part;
}

void File::collectWireCurves(Curves& curves) const
{
  for (ENTITY* entity : m_entities) {
    const auto* wire = dynamic_cast<const Wire*>(entity);
    const Coedge* coedge = wire ? wire->firstCoedge() : nullptr;
    if (const Edge* edge = coedge ? coedge->edge() : nullptr)
      if (QvGeCurve3d* curve = edge->curveGeometry())
        curves.emplace_back(curve);
  }
}

bool File::collectFaceCurves(const Face& face, Curves& curves) const
{
  if (!face.firstLoop())
    return false;
  const int cap = entityCount() + 1;
  walkRing(
      face.firstLoop(), cap, [](Loop& loop) { return loop.next(); },
      [&](Loop& loop) {
        walkRing(
            loop.firstCoedge(), cap, [](Coedge& coedge) { return coedge.next(); },
            [&](Coedge& coedge) {
              if (const Edge* edge = coedge.edge())
                if (QvGeCurve3d* curve = edge->curveGeometry())
                  curves.emplace_back(curve);
            });
      });
  return true;
}

bool File::explodeFaces(Models& models, Curves& curves)
{
  std::vector<Face*> faces;
  for (ENTITY* entity : m_entities)
    if (auto* face = dynamic_cast<Face*>(entity))
      faces.push_back(face);
  if (!curves.empty() || faces.size() != 1) {
    for (Face* face : faces)
      models.push_back(extractFace(*face));
    return true;
  }
  return collectFaceCurves(*faces.front(), curves);
}

bool File::explode(Models& models, Curves& curves)
{
  SelectionModeScope mode(m_selectionMode, kSelectFace);
  compact();
  collectWireCurves(curves);
  return explodeFaces(models, curves);
}

bool File::merge(std::span<File* const> others, bool rewrite)
{
  if (others.empty())
    return true;
  std::size_t entities = m_entities.size();
  std::size_t subtypes = m_subtypes.size();
  for (const File* other : others) {
    entities += other->m_entities.size();
    subtypes += other->m_subtypes.size();
  }
  m_entities.reserve(entities);
  m_subtypes.reserve(subtypes);
  for (File* other : others) {
    if (!other || other == this)
      continue;
    for (ENTITY* entity : other->m_entities) {
      if (!entity)
        continue;
      if (isAsmHeader(entity) && entity == other->m_entities.front()) {
        delete entity;
        continue;
      }
      entity->setModel(*this);
      m_entities.push_back(entity);
    }
    other->m_entities.clear();
    for (SUBTYPE_OBJECT* subtype : other->m_subtypes) {
      subtype->setModel(this);
      m_subtypes.push_back(subtype);
    }
    other->m_subtypes.clear();
  }
  resetSubtypeNumbers();
  compact();
  if (!m_entities.empty())
    bodiesFirst();
  compact();
  if (rewrite) {
    std::string sab;
    const int written = writeBytes(sab, kTypeBinary);
    if (written != eOk)
      fail(written);
    const int read = readBytes(std::span(reinterpret_cast<const std::uint8_t*>(sab.data()), sab.size()));
    if (read != eOk)
      fail(read);
  }
  return true;
}

} // namespace ACIS
