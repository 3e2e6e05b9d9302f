#include "solids/acis/AcisRendering.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"

namespace ACIS {
namespace {

constexpr ShaderParameterRow kChrome[] = {{"base color", kShaderColor}, {"vector", kShaderPoint}, {"mix", kShaderReal}};
constexpr ShaderParameterRow kChrome2D[] = {{"ambient factor", kShaderReal},
                                            {"diffuse factor", kShaderReal},
                                            {"specular factor", kShaderReal},
                                            {"chrome factor", kShaderReal},
                                            {"roughness", kShaderReal}};
constexpr ShaderParameterRow kPlain[] = {{"color", kShaderColor}};
constexpr ShaderParameterRow kDistant[] = {{"intensity", kShaderReal},         {"color", kShaderColor},
                                           {"location", kShaderPoint},         {"to", kShaderPoint},
                                           {"shadows", kShaderFlag},           {"shadow resolution", kShaderInteger},
                                           {"shadow quality", kShaderInteger}, {"shadow softness", kShaderReal}};
constexpr ShaderParameterRow kMirror[] = {{"ambient factor", kShaderReal},
                                          {"diffuse factor", kShaderReal},
                                          {"specular factor", kShaderReal},
                                          {"mirror factor", kShaderReal},
                                          {"roughness", kShaderReal}};
constexpr ShaderParameterRow kPhong[] = {{"ambient factor", kShaderReal},
                                         {"diffuse factor", kShaderReal},
                                         {"specular factor", kShaderReal},
                                         {"exponent", kShaderReal},
                                         {"specular color", kShaderColor}};
constexpr ShaderParameterRow kChecker[] = {
    {"size", kShaderReal}, {"odd color", kShaderColor}, {"even color", kShaderColor}};
constexpr ShaderParameterRow kMarble[] = {{"scale", kShaderReal},         {"detail", kShaderInteger},
                                          {"ground color", kShaderColor}, {"vein color", kShaderColor},
                                          {"vein contrast", kShaderReal}, {"grain", kShaderReal},
                                          {"grain scale", kShaderReal}};
constexpr ShaderParameterRow kWood[] = {
    {"scale", kShaderReal},          {"light wood color", kShaderColor}, {"dark wood color", kShaderColor},
    {"point on axis", kShaderPoint}, {"axis direction", kShaderPoint},   {"noise", kShaderReal}};

const Shader::Kind kShaders[] = {
    {"none", {}, false},
    {"chrome", kChrome, true},
    {"chrome 2D", kChrome2D, false},
    {"plain", kPlain, true},
    {"distant", kDistant, false},
    {"mirror", kMirror, false},
    {"phong", kPhong, false},
    {"wrapped checker", kChecker, false},
    {"marble", kMarble, false},
    {"simple wood", kWood, false},
};

// The token layout of a code: 1 long, 2 double, 3 three doubles; 0 for none.
int layoutOf(std::int32_t code)
{
  switch (code) {
  case kShaderInteger:
  case kShaderFlag:
    return 1;
  case kShaderReal:
    return 2;
  case kShaderColor:
  case kShaderPoint:
    return 3;
  default:
    return 0;
  }
}

// A string that names a keyword, any case, either with or without one trailing blank.
bool namesKeyword(std::string_view text, std::string_view keyword)
{
  for (std::string_view* word : {&text, &keyword})
    if (!word->empty() && word->back() == ' ')
      word->remove_suffix(1);
  return equalsNoCase(text, keyword);
}

} // namespace

// --- Shader ---

Shader::Shader(const Kind& kind)
    : m_kind(&kind)
    , m_values(kind.parameters.size(), {0.0, 0.0, 0.0})
{
}

const double* Shader::value(std::string_view name) const
{
  for (std::size_t i = 0; i < m_kind->parameters.size(); ++i)
    if (equalsNoCase(name, m_kind->parameters[i].name))
      return m_values[i].data();
  return nullptr;
}

void Shader::read(AUXStreamIn& in)
{
  for (std::size_t n = 0; n < m_kind->parameters.size(); ++n) {
    const std::string name = in.readString();
    const std::int32_t code = in.readLong();
    const int layout = layoutOf(code);
    if (layout == 0)
      fail(kAcisMalformed);
    std::size_t member = m_values.size();
    for (std::size_t i = 0; i < m_kind->parameters.size() && member == m_values.size(); ++i) {
      const ShaderParameterRow& row = m_kind->parameters[i];
      if (m_kind->byCode ? row.code == code : equalsNoCase(name, row.name))
        member = i;
    }
    if (member < m_values.size() && layoutOf(m_kind->parameters[member].code) != layout)
      fail(kAcisMalformed);
    // A parameter no member takes is read by its code and dropped.
    std::array<double, 3> skipped{};
    std::array<double, 3>& value = member < m_values.size() ? m_values[member] : skipped;
    if (layout == 1) {
      value[0] = in.readLong();
    } else if (layout == 2) {
      value[0] = in.readDouble();
    } else {
      const QvGePoint3d point = in.readPosition();
      value = {point.x, point.y, point.z};
    }
  }
}

void Shader::write(AUXStreamOut& out) const
{
  for (std::size_t i = 0; i < m_values.size(); ++i) {
    const ShaderParameterRow& row = m_kind->parameters[i];
    out.writeString(row.name);
    out.writeLong(row.code);
    const std::array<double, 3>& value = m_values[i];
    switch (layoutOf(row.code)) {
    case 1:
      out.writeLong(std::int32_t(value[0]));
      break;
    case 2:
      out.writeDouble(value[0]);
      break;
    default:
      out.writePosition(QvGePoint3d(value[0], value[1], value[2]));
    }
  }
}

std::unique_ptr<Shader> readShader(AUXStreamIn& in)
{
  const std::string name = in.readString();
  for (const Shader::Kind& kind : kShaders)
    if (name == kind.name) {
      auto shader = std::make_unique<Shader>(kind);
      shader->read(in);
      return shader;
    }
  fail(kAcisInconsistent);
}

void writeShader(const Shader& shader, AUXStreamOut& out)
{
  out.writeString(shader.name());
  shader.write(out);
}

// --- Refinement ---

namespace {

// The keywords in written order, with where each value lives: a long (index into
// the longs) or a double (index into the doubles).
struct RefinementKey
{
  const char* keyword;
  bool isLong;
  int index;
};
constexpr RefinementKey kRefinementKeys[] = {
    {"grid ", true, 0},   {"tri", true, 1},       {"surf", true, 2},     {"adj", true, 3},
    {"grad", true, 4},    {"postcheck", true, 5}, {"stol", false, 0},    {"ntol", false, 1},
    {"dsil", false, 2},   {"flatness", false, 3}, {"pixarea", false, 4}, {"hmax", false, 5},
    {"gridar", false, 6}, {"mgrid", true, 6},     {"ugrid", true, 7},    {"vgrid", true, 8},
};

} // namespace

double Refinement::valueOf(std::string_view keyword) const
{
  for (const RefinementKey& key : kRefinementKeys)
    if (namesKeyword(keyword, key.keyword))
      return key.isLong ? (key.index == 8 ? m_vgrid : m_longs[key.index]) : m_doubles[key.index];
  return 0.0;
}

void Refinement::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  const auto longAt = [this](int index) -> std::int32_t& { return index == 8 ? m_vgrid : m_longs[index]; };
  if (filer.version() < kVersionEyeAttribs) {
    filer.longValue(m_old[0]);
    filer.longValue(m_old[1]);
    for (int index : {3, 2, 0, 1, 4})
      filer.real(m_doubles[index]);
    filer.longValue(m_old[2]);
    filer.longValue(m_old[3]);
    return;
  }
  if (!filer.reading()) {
    for (const RefinementKey& key : kRefinementKeys) {
      filer.out().writeString(key.keyword);
      if (key.isLong)
        filer.longValue(longAt(key.index));
      else
        filer.real(m_doubles[key.index]);
    }
    filer.out().writeString("end_fields");
    return;
  }
  for (std::string word = filer.in().readString(); !namesKeyword(word, "end_fields"); word = filer.in().readString()) {
    const RefinementKey* found = nullptr;
    for (const RefinementKey& key : kRefinementKeys)
      if (namesKeyword(word, key.keyword))
        found = &key;
    if (!found)
      return;
    if (found->isLong)
      filer.longValue(longAt(found->index));
    else
      filer.real(m_doubles[found->index]);
  }
}

// --- VertexTemplate ---

void VertexTemplate::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  std::int32_t count = std::int32_t(m_values.size());
  fileCount(filer, count, 2);
  if (filer.reading())
    m_values.assign(std::size_t(count), 0);
  for (std::int32_t& value : m_values)
    filer.longValue(value);
}

// --- rendering entities ---

void RH_Entity::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  filer.longValue(m_value);
  // The shaders of the kinds follow as text.
  filer.beginNestedText();
}

void RH_Entity::fileShaders(AcisFiler& filer, std::size_t count)
{
  if (filer.reading()) {
    m_shaders.clear();
    for (std::size_t i = 0; i < count; ++i)
      m_shaders.push_back(readShader(filer.in()));
    return;
  }
  if (m_shaders.size() != count)
    fail(kAcisInconsistent);
  for (const std::unique_ptr<Shader>& shader : m_shaders)
    writeShader(*shader, filer.out());
}

void RH_Background::fileFields(AcisFiler& filer)
{
  RH_Entity::fileFields(filer);
  fileShaders(filer, 1);
}

void RH_Material::fileFields(AcisFiler& filer)
{
  RH_Entity::fileFields(filer);
  fileShaders(filer, 4);
}

void RH_Light::fileFields(AcisFiler& filer)
{
  RH_Entity::fileFields(filer);
  fileShaders(filer, 1);
}

} // namespace ACIS
