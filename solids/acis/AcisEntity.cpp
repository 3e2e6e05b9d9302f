#include "solids/acis/AcisEntity.h"

#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"

namespace ACIS {

// --- EntityRef ---

ENTITY* EntityRef::get() const
{
  if (!m_resolved)
    fail(kAcisInconsistent);
  return m_entity;
}

std::int32_t EntityRef::index() const
{
  return m_resolved ? ENTITY::indexOf(m_entity) : m_index;
}

void EntityRef::setIndex(std::int32_t index)
{
  m_resolved = false;
  m_index = index;
  m_entity = nullptr;
}

void EntityRef::resolve(const File& model)
{
  if (m_resolved)
    return;
  m_entity = model.entityAt(m_index);
  m_resolved = true;
}

// --- AcisFiler ---

void AcisFiler::ref(EntityRef& ref)
{
  if (m_in)
    ref.setIndex(m_in->readPointer());
  else
    m_out->writeEntityRef(ref.index());
}

void AcisFiler::longValue(std::int32_t& value)
{
  if (m_in)
    value = m_in->readLong();
  else
    m_out->writeLong(value);
}

void AcisFiler::real(double& value)
{
  if (m_in)
    value = m_in->readDouble();
  else
    m_out->writeDouble(value);
}

void AcisFiler::string(std::string& value)
{
  if (m_in)
    value = m_in->readString();
  else
    m_out->writeString(value);
}

void AcisFiler::logical(bool& value, const LogicalWords& words)
{
  if (m_in)
    value = m_in->readLogical(words);
  else
    m_out->writeLogical(value, words);
}

void AcisFiler::enumeration(std::int32_t& value, EnumTable table)
{
  if (m_in)
    value = m_in->readEnum(table);
  else
    m_out->writeEnum(value, table);
}

void AcisFiler::position(QvGePoint3d& value)
{
  if (m_in)
    value = m_in->readPosition();
  else
    m_out->writePosition(value);
}

void AcisFiler::vector(QvGeVector3d& value)
{
  if (m_in)
    value = m_in->readVector();
  else
    m_out->writeVector(value);
}

void AcisFiler::transform(TransformValue& value)
{
  if (m_in)
    value = m_in->readTransform();
  else
    m_out->writeTransform(value);
}

void AcisFiler::beginNestedText()
{
  if (m_out)
    m_out->beginNestedText();
}

// --- Unknown ---

void Unknown::read(AUXStreamIn& in)
{
  in.readUnknownData(m_tokens, false);
}

void Unknown::resolveRefs(const File& model)
{
  m_refs.clear();
  for (const Token& token : m_tokens)
    if (token.kind == kTagPointer) {
      std::int32_t index = -1;
      parseLong(token.text, index);
      EntityRef& ref = m_refs.emplace_back();
      ref.setIndex(index);
      ref.resolve(model);
    }
}

void Unknown::write(AUXStreamOut& out)
{
  // Pointers are written as the current indices of the entities they named.
  std::size_t next = 0;
  for (Token& token : m_tokens)
    if (token.kind == kTagPointer && next < m_refs.size())
      token.text = std::to_string(m_refs[next++].index());
  out.beginNestedText();
  out.writeTokenList(m_tokens);
}

// --- ENTITY ---

ENTITY::ENTITY(File& model)
    : m_model(&model)
{
  m_index = model.addEntity(this);
}

ENTITY::~ENTITY() = default;

void ENTITY::fileFields(AcisFiler& filer)
{
  filer.ref(m_attribute);
  if (filer.version() >= kVersionStringMarker)
    filer.longValue(m_history);
}

void ENTITY::resolve(EntityRef& ref) const
{
  ref.resolve(*m_model);
}

void ENTITY::resolveRefs()
{
  resolve(m_attribute);
  if (m_unknown)
    m_unknown->resolveRefs(*m_model);
}

Attrib* ENTITY::firstAttribute() const
{
  return dynamic_cast<Attrib*>(m_attribute.get());
}

void ENTITY::attachAttribute(Attrib* attribute)
{
  if (!attribute || !attribute->isFree())
    fail(kAcisInvalidArgument);
  Attrib* last = firstAttribute();
  for (int steps = 0; last && last->next(); ++steps) {
    if (steps > m_model->entityCount())
      fail(kAcisInconsistent);
    last = last->next();
  }
  if (last)
    last->setNext(attribute);
  else
    m_attribute = attribute;
  attribute->setLinks(nullptr, last, this);
}

void ENTITY::detachAttribute(Attrib* attribute)
{
  if (!attribute || attribute->owner() != this)
    fail(kAcisInvalidArgument);
  Attrib* next = attribute->next();
  Attrib* previous = attribute->previous();
  if ((next && next->owner() != this) || (previous && previous->owner() != this) ||
      (!previous && firstAttribute() != attribute))
    fail(kAcisInconsistent);
  if (previous)
    previous->setNext(next);
  else
    m_attribute = next;
  if (next)
    next->setPrevious(previous);
  attribute->setLinks(nullptr, nullptr, nullptr);
}

// --- records ---

ENTITY* readEntityRecord(File& model, AUXStreamIn& in)
{
  const std::string name = in.readTypeName();
  if (equalsNoCase(name, "End-of-ACIS-data"))
    return nullptr;
  ENTITY* entity = nullptr;
  std::unique_ptr<Unknown> unknown;
  if (const EntityFactory make = findEntityFactory(name)) {
    entity = make(model);
  } else {
    // The longest known suffix names the class; the words before it are kept.
    for (std::size_t dash = name.find('-'); dash != std::string::npos && !entity; dash = name.find('-', dash + 1))
      if (const EntityFactory make = findEntityFactory(std::string_view(name).substr(dash + 1))) {
        entity = make(model);
        unknown = std::make_unique<Unknown>(name.substr(0, dash));
      }
    if (!entity) {
      entity = new UnknownEntity(model);
      unknown = std::make_unique<Unknown>(name);
    }
  }
  if (!unknown && entity->keepsRestOfRecord())
    unknown = std::make_unique<Unknown>(std::string());
  entity->setUnknownPart(std::move(unknown));
  AcisFiler filer(in);
  entity->fileFields(filer);
  if (Unknown* kept = entity->unknownPart())
    kept->read(in);
  in.readRecordEnd();
  return entity;
}

void writeEntityRecord(ENTITY& entity, AUXStreamOut& out)
{
  Unknown* kept = entity.unknownPart();
  std::string name = entity.typeName(out.version());
  if (kept && !kept->name().empty() && !dynamic_cast<UnknownEntity*>(&entity))
    name = kept->name() + "-" + name;
  out.writeTypeName(name);
  AcisFiler filer(out);
  entity.fileFields(filer);
  if (kept)
    kept->write(out);
  out.writeRecordEnd();
}

// --- subtypes ---

SUBTYPE_OBJECT::SUBTYPE_OBJECT(File* model)
    : m_model(model)
{
  if (model)
    model->registerSubtype(this);
}

void SubUnknown::writeFields(AUXStreamOut& out)
{
  out.writeTokenList(m_tokens);
}

SUBTYPE_OBJECT* readSubtype(File& model, AUXStreamIn& in)
{
  in.readSubtypeStart();
  std::string name = in.readTypeName();
  if (equalsNoCase(name, "ref")) {
    const std::int32_t number = in.readLong();
    in.readSubtypeEnd();
    return model.findSubtype(number);
  }
  SUBTYPE_OBJECT* subtype = makeSubtype(model, name);
  if (!subtype)
    subtype = new SubUnknown(&model, std::move(name));
  subtype->setIndex(model.nextSubtypeNumber());
  // Subtypes nest through the definitions they embed; a file nesting them deeper
  // than any model does is refused before the stack runs out.
  static thread_local int depth = 0;
  if (depth >= kMaxSubtypeNesting)
    fail(kAcisMalformed);
  ++depth;
  try {
    subtype->readFields(in);
  } catch (...) {
    --depth;
    throw;
  }
  --depth;
  return subtype;
}

void writeSubtype(SUBTYPE_OBJECT& subtype, AUXStreamOut& out)
{
  if (subtype.index() == -1)
    subtype.checkWritable(out);
  out.writeSubtypeStart();
  if (subtype.index() == -1) {
    out.writeTypeName(subtype.typeName(out.version()));
    subtype.setIndex(subtype.model()->nextSubtypeNumber());
    subtype.writeFields(out);
  } else {
    out.writeTypeName("ref");
    out.writeLong(subtype.index());
  }
  out.writeSubtypeEnd();
}

int stepCap(const ENTITY& entity)
{
  return entity.model().entityCount() + 1;
}

} // namespace ACIS
