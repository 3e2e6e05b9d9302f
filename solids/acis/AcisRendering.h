#pragma once
#include "solids/acis/AcisEntity.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Faceting and rendering records: refinements, vertex templates, and backgrounds,
// materials and lights with their shaders. They are kept and written back; nothing
// acts on them.
namespace ACIS {

// Codes a shader parameter stores before its value.
enum ShaderCode : std::int32_t
{
  kShaderInteger = -1,
  kShaderReal = -2,
  kShaderColor = -4,
  kShaderPoint = -5,
  kShaderFlag = -6,
};

struct ShaderParameterRow
{
  const char* name;
  std::int32_t code;
};

// A named procedural description with a fixed set of parameters, all 0 when new.
// A parameter in a record is its name, its code and its value.
class Shader
{
public:
  // The kind's row of the shader table: its name, its parameters, and whether a read
  // parameter is matched by its code rather than its name.
  struct Kind
  {
    const char* name;
    std::span<const ShaderParameterRow> parameters;
    bool byCode;
  };
  explicit Shader(const Kind& kind);
  const char* name() const { return m_kind->name; }
  std::size_t parameterCount() const { return m_values.size(); }
  // The value of a parameter by name (any case): its three numbers (a long or a
  // double in the first); null for a name the kind lacks.
  const double* value(std::string_view name) const;
  // Reads as many parameters as the kind has. A parameter that matches no member is
  // skipped by its code; an unknown code, or a value whose kind is not the member's,
  // is malformed (13).
  void read(AUXStreamIn& in);
  void write(AUXStreamOut& out) const;

private:
  const Kind* m_kind;
  std::vector<std::array<double, 3>> m_values;
};

// A shader by its exact record name ("Marble" is none: 1359).
std::unique_ptr<Shader> readShader(AUXStreamIn& in);
void writeShader(const Shader& shader, AUXStreamOut& out);

class Refinement : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t version) const override
  {
    return version >= kVersionEyeAttribs ? "eye_refinement" : "refinement";
  }
  void fileFields(AcisFiler& filer) override;
  // The value kept under a keyword; 0 for none.
  double valueOf(std::string_view keyword) const;

private:
  std::int32_t m_longs[8] = {1, 3, 0, 0, 0, 0, 512, 0};
  double m_doubles[8] = {0.0, 3.05551815032959, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  std::int32_t m_vgrid = 0;
  std::int32_t m_old[4] = {0, 0, 4, 0};
};

class VertexTemplate : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return "vertex_template"; }
  // A negative count, or one beyond the input, is malformed (13).
  void fileFields(AcisFiler& filer) override;
  const std::vector<std::int32_t>& values() const { return m_values; }

private:
  std::vector<std::int32_t> m_values;
};

class RH_Entity : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return "rh_entity"; }
  void fileFields(AcisFiler& filer) override;
  const std::vector<std::unique_ptr<Shader>>& shaders() const { return m_shaders; }

protected:
  // The shaders of the kind, read in place of those held.
  void fileShaders(AcisFiler& filer, std::size_t count);

private:
  std::int32_t m_value = 0;
  std::vector<std::unique_ptr<Shader>> m_shaders;
};

class RH_Background : public RH_Entity
{
public:
  using RH_Entity::RH_Entity;
  std::string typeName(std::int32_t) const override { return "rh_background-rh_entity"; }
  void fileFields(AcisFiler& filer) override;
};

class RH_Material : public RH_Entity
{
public:
  using RH_Entity::RH_Entity;
  std::string typeName(std::int32_t) const override { return "rh_material-rh_entity"; }
  void fileFields(AcisFiler& filer) override;
};

class RH_Light : public RH_Entity
{
public:
  using RH_Entity::RH_Entity;
  std::string typeName(std::int32_t) const override { return "rh_light-rh_entity"; }
  void fileFields(AcisFiler& filer) override;
};

} // namespace ACIS
