#include "solids/acis/AcisAttributes.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"

namespace ACIS {
namespace {

constexpr EnumRow kSplitAction[] = {{"lose", 0}, {"keep", 1}, {"copy", 2}, {"custom", 3}};
constexpr EnumRow kMergeAction[] = {{"lose", 0},     {"keep_kept", 1}, {"keep_lost", 2},
                                    {"keep_one", 3}, {"keep_all", 4},  {"custom", 5}};
constexpr EnumRow kTransAction[] = {{"lose", 0}, {"ignore", 1}, {"apply", 2}, {"custom", 3}};
constexpr EnumRow kCopyAction[] = {{"lose", 0}, {"keep", 1}, {"copy", 2}, {"custom", 3}};
constexpr EnumRow kContinuity[] = {
    {"unset_continuity", 0}, {"position_continuous", 1}, {"slope_continuous", 2}, {"curvature_continuous", 3}};
constexpr EnumRow kVblendAuto[] = {{"bl_v_auto_unset", 0}, {"bl_v_auto_linear", 1}};
constexpr EnumRow kFFblendConvexity[] = {{"undefined", 0},     {"convex", 1},         {"concave", 2},
                                         {"convex_smooth", 3}, {"concave_smooth", 4}, {"smooth", 5},
                                         {"convex_cusp", 6},   {"concave_cusp", 7},   {"cusp", 8}};
constexpr EnumRow kBlendHow[] = {{"default", 0}, {"cap", 1}, {"roll_on", 2}, {"error", 3}};

// Versions at which blend records grow.
constexpr std::int32_t kVersionBlendSetbacks = 107;
constexpr std::int32_t kVersionBlendMode = 108;

} // namespace

// --- Attrib ---

void Attrib::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  filer.ref(m_next);
  filer.ref(m_previous);
  filer.ref(m_owner);
}

void Attrib::resolveRefs()
{
  ENTITY::resolveRefs();
  resolve(m_next);
  resolve(m_previous);
  resolve(m_owner);
}

Attrib* Attrib::next() const
{
  return dynamic_cast<Attrib*>(m_next.get());
}
Attrib* Attrib::previous() const
{
  return dynamic_cast<Attrib*>(m_previous.get());
}
ENTITY* Attrib::owner() const
{
  return m_owner.get();
}

bool Attrib::isFree() const
{
  return !m_next.get() && !m_previous.get() && !m_owner.get();
}

void Attrib::setLinks(Attrib* next, Attrib* previous, ENTITY* owner)
{
  m_next = next;
  m_previous = previous;
  m_owner = owner;
}

// --- colours and names ---

void Adesk_attached_color::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  std::int32_t value = m_index;
  filer.longValue(value);
  m_index = std::uint16_t(value);
}

void AttribST_attached_rgb_color::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.beginNestedText();
  filer.vector(m_channels);
}

void AttribST_attached_rgb_color::setPacked(std::uint32_t packed)
{
  m_channels = {double(packed >> 16 & 0xff) / 255.0, double(packed >> 8 & 0xff) / 255.0, double(packed & 0xff) / 255.0};
}

void AttribST_named_attribute::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.string(m_name);
}

void Attrib_Gen_Name::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.enumeration(m_split, kSplitAction);
  filer.enumeration(m_merge, kMergeAction);
  filer.enumeration(m_transform, kTransAction);
  if (filer.version() >= kVersionCopyAction)
    filer.enumeration(m_copy, kCopyAction);
  filer.string(m_name);
}

// --- system attributes ---

void Attrib_Tag::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.logical(m_originLost, kOriginLostLogical);
  if (m_originLost)
    filer.longValue(m_tag);
  else
    filer.ref(m_origin);
}

void Attrib_Tag::resolveRefs()
{
  Attrib::resolveRefs();
  if (!m_originLost)
    resolve(m_origin);
}

void Attrib_Vertedge::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  std::int32_t count = std::int32_t(m_entities.size());
  filer.longValue(count);
  if (filer.reading()) {
    // Each entry takes at least two bytes.
    if (count < 0 || std::size_t(count) > filer.in().source().left() / 2)
      fail(kAcisMalformed);
    m_entities.assign(std::size_t(count), EntityRef());
    m_values.assign(std::size_t(count), 0);
  }
  for (std::size_t i = 0; i < m_entities.size(); ++i) {
    filer.ref(m_entities[i]);
    if (filer.version() >= kVersionHeaderFlags)
      filer.longValue(m_values[i]);
  }
}

void Attrib_Vertedge::resolveRefs()
{
  Attrib::resolveRefs();
  for (EntityRef& ref : m_entities)
    resolve(ref);
}

void Attrib_Vblend::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.real(m_value);
  filer.enumeration(m_continuity, kContinuity);
  if (filer.version() >= kDefaultSaveVersion)
    filer.enumeration(m_automatic, kVblendAuto);
}

template <FixedName Word, int KindValues> Attrib_FFblend<Word, KindValues>::~Attrib_FFblend() = default;

template <FixedName Word, int KindValues> void Attrib_FFblend<Word, KindValues>::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.enumeration(m_convexity, kFFblendConvexity);
  filer.ref(m_first);
  filer.ref(m_second);
  filer.real(m_values[0]);
  filer.real(m_values[1]);
  if (filer.version() >= kVersionBlendSetbacks) {
    filer.real(m_values[2]);
    filer.real(m_values[3]);
    filer.logical(m_setbacks[0], kSetbackLogical);
    filer.logical(m_setbacks[1], kSetbackLogical);
  }
  if (filer.version() >= kVersionEdgeParams) {
    filer.real(m_values[4]);
    filer.real(m_values[5]);
  }
  if (filer.version() >= kVersionBlendMode)
    filer.enumeration(m_mode, kBlendHow);
  fileSurfaceDef(filer, &model(), m_surface);
  if (filer.version() >= kVersionEdgeParams)
    for (std::int32_t& value : m_longs)
      filer.longValue(value);
  for (double& value : m_kindValues)
    filer.real(value);
}

// The two entities are references like any other, so that they follow the model's
// renumbering when it compacts its table.
template <FixedName Word, int KindValues> void Attrib_FFblend<Word, KindValues>::resolveRefs()
{
  Attrib::resolveRefs();
  resolve(m_first);
  resolve(m_second);
}

template class Attrib_FFblend<"const_round", 1>;
template class Attrib_FFblend<"const_chamfer", 2>;
template class Attrib_FFblend<"const_blend", 0>;
template class Attrib_FFblend<"const_round-const_blend", 1>;

void RBase_attached_render::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.ref(m_first);
  filer.ref(m_second);
  filer.longValue(m_value);
  filer.longValue(m_count);
  if (m_count > 0) {
    filer.beginNestedText();
    filer.transform(m_transform);
  }
}

void RBase_attached_render::resolveRefs()
{
  Attrib::resolveRefs();
  resolve(m_first);
  resolve(m_second);
}

void Ref_vt::fileFields(AcisFiler& filer)
{
  Attrib::fileFields(filer);
  filer.ref(m_first);
  filer.ref(m_second);
}

void Ref_vt::resolveRefs()
{
  Attrib::resolveRefs();
  resolve(m_first);
  resolve(m_second);
}

void Attrib_Unknown_AsmHeader::fileFields(AcisFiler& filer)
{
  ENTITY::fileFields(filer);
  filer.string(m_version);
}

} // namespace ACIS
