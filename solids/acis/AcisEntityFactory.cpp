#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisEntity.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisParamCurves.h"
#include "solids/acis/AcisRendering.h"
#include "solids/acis/AcisTopology.h"

namespace ACIS {
namespace {

template <class T> ENTITY* make(File& model)
{
  return new T(model);
}

struct FactoryRow
{
  const char* name;
  EntityFactory make;
};

// Record names with their classes; the first row that matches wins.
constexpr FactoryRow kEntityFactories[] = {
    {"rgb_color-st-attrib", make<AttribST_attached_rgb_color>},
    {"id_attribute-st-attrib", make<AttribST_attached_id>},
    {"id_attribute-st-attrib-attrib", make<AttribST_attached_id>},
    {"display_attribute-st-attrib", make<AttribST_attached_display>},
    {"display_attribute-st-attrib-attrib", make<AttribST_attached_display>},
    {"named_attribute-st-attrib", make<AttribST_named_attribute>},
    {"name_attrib-gen-attrib", make<Attrib_Gen_Name>},
    {"string_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<std::string, "string_attrib">>},
    {"integer_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<std::int32_t, "integer_attrib">>},
    {"entity_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<EntityRef, "entity_attrib">>},
    {"pointer_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<EntityRef, "pointer_attrib">>},
    {"position_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<QvGePoint3d, "position_attrib">>},
    {"real_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<double, "real_attrib">>},
    {"vector_attrib-name_attrib-gen-attrib", make<Attrib_Gen_Value<QvGeVector3d, "vector_attrib">>},
    {"fmesh-eye-attrib", make<Eye_attached_mesh>},
    {"ptlist-eye-attrib", make<Eye_pointlist_header>},
    {"ref_vt-eye-attrib", make<Ref_vt>},
    {"fmesh-lwd-attrib", make<Eye_attached_mesh>},
    {"ptlist-lwd-attrib", make<Eye_pointlist_header>},
    {"ref_vt-lwd-attrib", make<Ref_vt>},
    {"color-adesk-attrib", make<Adesk_attached_color>},
    {"truecolor-adesk-attrib", make<Adesk_attached_truecolor>},
    {"entityId-bsi-attrib", make<BSI_attached_entityid>},
    {"colour-tsl-attrib", make<AttribTSL_attached_colour>},
    {"render-rbase-attrib", make<RBase_attached_render>},
    {"vertedge-sys-attrib", make<Attrib_Vertedge>},
    {"tag-sys-attrib", make<Attrib_Tag>},
    {"const_chamfer-ffblend-blend-sys-attrib", make<Attrib_FFblend_ConstChamfer>},
    {"const_round-ffblend-blend-sys-attrib", make<Attrib_FFblend_ConstRound>},
    {"const_blend-ffblend-blend-sys-attrib", make<Attrib_FFblend_ConstBlend>},
    {"const_round-const_blend-ffblend-blend-sys-attrib", make<Attrib_ConstBlend_ConstRound>},
    {"vblend-blend-sys-attrib", make<Attrib_Vblend>},
    {"attrib", make<Attrib>},
    {"body", make<Body>},
    {"transform", make<Transform>},
    {"eye_refinement", make<Refinement>},
    {"refinement", make<Refinement>},
    {"vertex_template", make<VertexTemplate>},
    {"lump", make<Lump>},
    {"shell", make<Shell>},
    {"coedge", make<Coedge>},
    {"edge", make<Edge>},
    {"loop", make<Loop>},
    {"face", make<Face>},
    {"vertex", make<Vertex>},
    {"wire", make<Wire>},
    {"rh_entity", make<RH_Entity>},
    {"rh_background-rh_entity", make<RH_Background>},
    {"rh_material-rh_entity", make<RH_Material>},
    {"rh_light-rh_entity", make<RH_Light>},
    {"point", make<Point>},
    {"pcurve", make<PCurve>},
    {"tcoedge-coedge", make<Tcoedge>},
    {"tedge-edge", make<Tedge>},
    {"tvertex-vertex", make<Tvertex>},
    {"straight-curve", make<Straight>},
    {"ellipse-curve", make<Ellipse>},
    {"intcurve-curve", make<Intcurve>},
    {"plane-surface", make<Plane>},
    {"cone-surface", make<Cone>},
    {"sphere-surface", make<Sphere>},
    {"torus-surface", make<Torus>},
    {"spline-surface", make<Spline>},
    {"asmheader", make<Attrib_Unknown_AsmHeader>},
};

} // namespace

EntityFactory findEntityFactory(std::string_view name)
{
  for (const FactoryRow& row : kEntityFactories)
    if (equalsNoCase(name, row.name))
      return row.make;
  return nullptr;
}

} // namespace ACIS
