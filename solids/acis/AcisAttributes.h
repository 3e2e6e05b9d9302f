#pragma once
#include "solids/acis/AcisEntity.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Attributes: records chained from an entity by next, previous and owner links.
namespace ACIS {

class SurfaceDef;

// A record name given as a template argument.
template <std::size_t N> struct FixedName
{
  constexpr FixedName(const char (&name)[N]) { std::copy_n(name, N, text); }
  char text[N];
};

class Attrib : public ENTITY
{
public:
  using ENTITY::ENTITY;
  std::string typeName(std::int32_t) const override { return "attrib"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  Attrib* next() const;
  Attrib* previous() const;
  ENTITY* owner() const;
  bool isFree() const;
  void setLinks(Attrib* next, Attrib* previous, ENTITY* owner);
  void setNext(Attrib* next) { m_next = next; }
  void setPrevious(Attrib* previous) { m_previous = previous; }

private:
  EntityRef m_next, m_previous, m_owner;
};

// An attribute whose record is a fixed list of longs; with NestedText they go out as
// text in a binary stream too.
template <FixedName Name, int Count, bool NestedText = false> class LongsAttrib : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return Name.text; }
  void fileFields(AcisFiler& filer) override
  {
    Attrib::fileFields(filer);
    if constexpr (NestedText)
      filer.beginNestedText();
    for (std::int32_t& value : m_values)
      filer.longValue(value);
  }
  std::int32_t value(int which = 0) const { return m_values[which]; }
  void setValue(std::int32_t value, int which = 0) { m_values[which] = value; }

private:
  std::int32_t m_values[Count] = {};
};

using Adesk_attached_truecolor = LongsAttrib<"truecolor-adesk-attrib", 1>;
using AttribST_attached_id = LongsAttrib<"id_attribute-st-attrib", 1, true>;
using AttribST_attached_display = LongsAttrib<"display_attribute-st-attrib", 1, true>;
using BSI_attached_entityid = LongsAttrib<"entityId-bsi-attrib", 2>;
using AttribTSL_attached_colour = LongsAttrib<"colour-tsl-attrib", 1>;

// A colour index, kept as its low 16 bits.
class Adesk_attached_color : public Attrib
{
public:
  explicit Adesk_attached_color(File& model, std::uint16_t index = 0)
      : Attrib(model)
      , m_index(index)
  {
  }
  std::string typeName(std::int32_t) const override { return "color-adesk-attrib"; }
  void fileFields(AcisFiler& filer) override;
  std::uint16_t colorIndex() const { return m_index; }
  void setColorIndex(std::uint16_t index) { m_index = index; }

private:
  std::uint16_t m_index;
};

// Red, green and blue as fractions 0 to 1.
class AttribST_attached_rgb_color : public Attrib
{
public:
  explicit AttribST_attached_rgb_color(File& model, std::uint32_t packed = 0)
      : Attrib(model)
  {
    setPacked(packed);
  }
  std::string typeName(std::int32_t) const override { return "rgb_color-st-attrib"; }
  void fileFields(AcisFiler& filer) override;
  const QvGeVector3d& channels() const { return m_channels; }
  // 0x00RRGGBB, each byte over 255.
  void setPacked(std::uint32_t packed);

private:
  QvGeVector3d m_channels;
};

class AttribST_named_attribute : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "named_attribute-st-attrib"; }
  void fileFields(AcisFiler& filer) override;

private:
  std::string m_name;
};

// A named attribute with its split, merge, transform and copy behaviour.
class Attrib_Gen_Name : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "name_attrib-gen-attrib"; }
  void fileFields(AcisFiler& filer) override;
  const std::string& name() const { return m_name; }

private:
  std::int32_t m_split = 0, m_merge = 0, m_transform = 0, m_copy = 0;
  std::string m_name;
};

// A generic named value: a string, long, double, position, vector or reference.
template <class T, FixedName Word> class Attrib_Gen_Value : public Attrib_Gen_Name
{
public:
  using Attrib_Gen_Name::Attrib_Gen_Name;
  std::string typeName(std::int32_t version) const override
  {
    return std::string(Word.text) + "-" + Attrib_Gen_Name::typeName(version);
  }
  void fileFields(AcisFiler& filer) override
  {
    Attrib_Gen_Name::fileFields(filer);
    if constexpr (std::is_same_v<T, std::string>)
      filer.string(m_value);
    else if constexpr (std::is_same_v<T, std::int32_t>)
      filer.longValue(m_value);
    else if constexpr (std::is_same_v<T, double>)
      filer.real(m_value);
    else if constexpr (std::is_same_v<T, QvGePoint3d>)
      filer.position(m_value);
    else if constexpr (std::is_same_v<T, QvGeVector3d>)
      filer.vector(m_value);
    else
      filer.ref(m_value);
  }
  void resolveRefs() override
  {
    Attrib_Gen_Name::resolveRefs();
    if constexpr (std::is_same_v<T, EntityRef>)
      resolve(m_value);
  }
  const T& value() const { return m_value; }

private:
  T m_value{};
};

class Attrib_Tag : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "tag-sys-attrib"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;

private:
  bool m_originLost = true;
  std::int32_t m_tag = 0;
  EntityRef m_origin;
};

class Attrib_Vertedge : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "vertedge-sys-attrib"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;

private:
  std::vector<EntityRef> m_entities;
  std::vector<std::int32_t> m_values;
};

class Attrib_Vblend : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "vblend-blend-sys-attrib"; }
  void fileFields(AcisFiler& filer) override;

private:
  double m_value = 0.0;
  std::int32_t m_continuity = 0;
  std::int32_t m_automatic = 0;
};

// Face-face blends: the blend's fields, its surface definition, and the doubles of its
// kind (a radius, the two distances of a chamfer).
template <FixedName Word, int KindValues> class Attrib_FFblend : public Attrib
{
public:
  using Attrib::Attrib;
  ~Attrib_FFblend() override;
  std::string typeName(std::int32_t) const override { return std::string(Word.text) + "-ffblend-blend-sys-attrib"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  ENTITY* firstEntity() const { return m_first.get(); }
  ENTITY* secondEntity() const { return m_second.get(); }

private:
  std::int32_t m_convexity = 0;
  EntityRef m_first, m_second;
  double m_values[6] = {};
  bool m_setbacks[2] = {true, true};
  std::int32_t m_mode = 0;
  std::unique_ptr<SurfaceDef> m_surface;
  std::int32_t m_longs[2] = {};
  std::array<double, KindValues> m_kindValues{};
};

using Attrib_FFblend_ConstRound = Attrib_FFblend<"const_round", 1>;
using Attrib_FFblend_ConstChamfer = Attrib_FFblend<"const_chamfer", 2>;
using Attrib_FFblend_ConstBlend = Attrib_FFblend<"const_blend", 0>;
using Attrib_ConstBlend_ConstRound = Attrib_FFblend<"const_round-const_blend", 1>;

class RBase_attached_render : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t) const override { return "render-rbase-attrib"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;

private:
  EntityRef m_first, m_second;
  std::int32_t m_value = 0;
  std::int32_t m_count = 0;
  TransformValue m_transform;
};

// Attributes of the eye branch: "eye" from version 107 on, "lwd" before.
template <FixedName Word> class EyeAttrib : public Attrib
{
public:
  using Attrib::Attrib;
  std::string typeName(std::int32_t version) const override
  {
    return std::string(Word.text) + (version >= kVersionEyeAttribs ? "-eye-attrib" : "-lwd-attrib");
  }
  bool keepsRestOfRecord() const override { return true; }
};

using Eye_attached_mesh = EyeAttrib<"fmesh">;
using Eye_pointlist_header = EyeAttrib<"ptlist">;

class Ref_vt : public EyeAttrib<"ref_vt">
{
public:
  using EyeAttrib::EyeAttrib;
  bool keepsRestOfRecord() const override { return false; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;

private:
  EntityRef m_first, m_second;
};

// The model's header record from version 20800 on: the modeler's version text.
class Attrib_Unknown_AsmHeader : public ENTITY
{
public:
  explicit Attrib_Unknown_AsmHeader(File& model)
      : ENTITY(model)
  {
  }
  std::string typeName(std::int32_t) const override { return "asmheader"; }
  void fileFields(AcisFiler& filer) override;
  const std::string& versionText() const { return m_version; }

private:
  std::string m_version = "208.0.4.7009";
};

} // namespace ACIS
