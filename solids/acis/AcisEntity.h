#pragma once
#include "solids/acis/AcisStreams.h"

#include <memory>
#include <string>

namespace ACIS {

class ENTITY;
class File;
class Attrib;

// A reference between entities: the record index while it is read, the entity
// (possibly null) once the model has resolved it.
class EntityRef
{
public:
  EntityRef() = default;
  EntityRef(ENTITY* entity)
      : m_entity(entity)
  {
  }
  bool isResolved() const { return m_resolved; }
  // The entity; an unresolved reference is an inconsistent state (1359).
  ENTITY* get() const;
  // The index a write gives it: the stored index while unresolved, else the target's.
  std::int32_t index() const;
  void setIndex(std::int32_t index);
  // Index to entity: one outside the model's table gives null.
  void resolve(const File& model);

private:
  bool m_resolved = true;
  std::int32_t m_index = -1;
  ENTITY* m_entity = nullptr;
};

// Reads or writes the fields of one record, in one order for both directions.
class AcisFiler
{
public:
  explicit AcisFiler(AUXStreamIn& in)
      : m_in(&in)
  {
  }
  explicit AcisFiler(AUXStreamOut& out)
      : m_out(&out)
  {
  }
  bool reading() const { return m_in != nullptr; }
  std::int32_t version() const { return m_in ? m_in->version() : m_out->version(); }
  AUXStreamIn& in() { return *m_in; }
  AUXStreamOut& out() { return *m_out; }

  void ref(EntityRef& ref);
  void longValue(std::int32_t& value);
  void real(double& value);
  void string(std::string& value);
  void logical(bool& value, const LogicalWords& words);
  void enumeration(std::int32_t& value, EnumTable table);
  void position(QvGePoint3d& value);
  void vector(QvGeVector3d& value);
  void transform(TransformValue& value);
  // Writing: the rest of the record goes out as text, even in a binary stream.
  void beginNestedText();

private:
  AUXStreamIn* m_in = nullptr;
  AUXStreamOut* m_out = nullptr;
};

// The tokens of a record beyond what its class reads, kept to be written back; its
// references are kept as references and renumbered with the model.
class Unknown
{
public:
  explicit Unknown(std::string name)
      : m_name(std::move(name))
  {
  }
  const std::string& name() const { return m_name; }
  const TokenList& tokens() const { return m_tokens; }
  void read(AUXStreamIn& in);
  void resolveRefs(const File& model);
  void write(AUXStreamOut& out);

private:
  std::string m_name;
  TokenList m_tokens;
  // One per pointer token, in token order.
  std::vector<EntityRef> m_refs;
};

// The base of every record of a model. Made in a model, which owns it and keeps it at
// the position of its index.
class ENTITY
{
public:
  explicit ENTITY(File& model);
  virtual ~ENTITY();
  ENTITY(const ENTITY&) = delete;
  ENTITY& operator=(const ENTITY&) = delete;

  File& model() const { return *m_model; }
  // A merge hands the entity over to the model that takes it.
  void setModel(File& model) { m_model = &model; }
  std::int32_t index() const { return m_index; }
  void setIndex(std::int32_t index) { m_index = index; }
  static std::int32_t indexOf(const ENTITY* entity) { return entity ? entity->m_index : -1; }

  // The full type name at a save version, as a record carries it.
  virtual std::string typeName(std::int32_t version) const = 0;
  // The record's fields after its name: first the entity part, then each class's own.
  virtual void fileFields(AcisFiler& filer);
  // Record indices to entities, after the whole model is read.
  virtual void resolveRefs();
  // Classes whose records hold more than they read keep the rest of the tokens.
  virtual bool keepsRestOfRecord() const { return false; }

  Attrib* firstAttribute() const;
  // Appends a free attribute to the chain (87 when it is null or linked already).
  void attachAttribute(Attrib* attribute);
  void detachAttribute(Attrib* attribute);
  std::int32_t history() const { return m_history; }

  Unknown* unknownPart() const { return m_unknown.get(); }
  void setUnknownPart(std::unique_ptr<Unknown> unknown) { m_unknown = std::move(unknown); }

protected:
  void resolve(EntityRef& ref) const;

private:
  File* m_model;
  std::int32_t m_index = -1;
  EntityRef m_attribute;
  std::int32_t m_history = -1;
  std::unique_ptr<Unknown> m_unknown;
};

// A record whose type name has no known class: its entity part and its tokens.
class UnknownEntity : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return unknownPart()->name(); }
};

// Makes a new entity of a class in a model; factories are found by record name.
using EntityFactory = ENTITY* (*)(File& model);
// The factory of a record name (any case, the first row that matches); null for none.
EntityFactory findEntityFactory(std::string_view name);

// Reads one record; null at the end marker.
ENTITY* readEntityRecord(File& model, AUXStreamIn& in);
void writeEntityRecord(ENTITY& entity, AUXStreamOut& out);

// A nested definition inside a geometry record, written in full where it first occurs
// in a stream and as "ref" and its number after that. It registers itself in its
// model, which owns it; "ref" shares it, so nothing else deletes it.
class SUBTYPE_OBJECT
{
public:
  explicit SUBTYPE_OBJECT(File* model);
  virtual ~SUBTYPE_OBJECT() = default;
  File* model() const { return m_model; }
  void setModel(File* model) { m_model = model; }
  std::int32_t index() const { return m_index; }
  void setIndex(std::int32_t index) { m_index = index; }
  virtual std::string typeName(std::int32_t version) const = 0;
  // The fields up to and including the subtype's closing bracket.
  virtual void readFields(AUXStreamIn& in) = 0;
  virtual void writeFields(AUXStreamOut& out) = 0;
  // Throws when the subtype cannot be written at the stream's version; called before
  // any token of it is.
  virtual void checkWritable(const AUXStreamOut&) const {}

private:
  File* m_model;
  std::int32_t m_index = -1;
};

// A subtype kept as read: its name and its tokens, nested subtypes included.
class SubUnknown : public SUBTYPE_OBJECT
{
public:
  SubUnknown(File* model, std::string name)
      : SUBTYPE_OBJECT(model)
      , m_name(std::move(name))
  {
  }
  std::string typeName(std::int32_t) const override { return m_name; }
  void readFields(AUXStreamIn& in) override { in.readUnknownData(m_tokens, true); }
  void writeFields(AUXStreamOut& out) override;
  const TokenList& tokens() const { return m_tokens; }

private:
  std::string m_name;
  TokenList m_tokens;
};

// A new subtype of the kind a record name (long or short, any case) gives, registered
// in the model; null for a name no kind has.
SUBTYPE_OBJECT* makeSubtype(File& model, std::string_view name);

// "{", the name, the fields and "}"; "ref n" names a subtype read before (null when
// none has that number). A name no kind has is kept as read. Subtypes nested deeper
// than kMaxSubtypeNesting are malformed (13).
inline constexpr int kMaxSubtypeNesting = 64;
SUBTYPE_OBJECT* readSubtype(File& model, AUXStreamIn& in);
void writeSubtype(SUBTYPE_OBJECT& subtype, AUXStreamOut& out);

// A walk of links read from a file ends within as many steps as the model has records.
int stepCap(const ENTITY& entity);

} // namespace ACIS
