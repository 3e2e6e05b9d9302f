#include "solids/acis/AcisIntCurves.h"
#include "solids/acis/AcisNetSkin.h"
#include "solids/acis/AcisParamCurves.h"
#include "solids/acis/AcisSplSurfaces.h"

namespace ACIS {
namespace {

struct SubtypeRow
{
  const char* longName;
  const char* shortName;
  SUBTYPE_OBJECT* (*make)(File*);
};
template <class T> SUBTYPE_OBJECT* makeKind(File* model)
{
  return new T(model);
}

// The subtype kinds by their names from 21200 and before it; the first row that
// matches wins.
constexpr SubtypeRow kSubtypes[] = {
    {"exact_int_cur", "exactcur", makeKind<Exact_int_cur>},
    {"int_int_cur", "surfintcur", makeKind<Int_int_cur>},
    {"offset_int_cur", "offsetintcur", makeKind<Offset_int_cur>},
    {"law_int_cur", "lawintcur", makeKind<Law_int_cur>},
    {"subset_int_cur", "subsetintcur", makeKind<Subset_int_cur>},
    {"blend_int_cur", "bldcur", makeKind<Blend_int_cur>},
    {"par_int_cur", "parcur", makeKind<Par_int_cur>},
    {"off_int_cur", "offintcur", makeKind<Off_int_cur>},
    {"off_surf_int_cur", "offsurfintcur", makeKind<Off_surf_int_cur>},
    {"proj_int_cur", "projcur", makeKind<Proj_int_cur>},
    {"para_silh_int_cur", "parasil", makeKind<Para_silh_int_cur>},
    {"surf_int_cur", "surfcur", makeKind<Surf_int_cur>},
    {"helix_int_cur", "helixintcur", makeKind<Helix_int_cur>},
    {"spring_int_cur", "blndsprngcur", makeKind<Spring_int_cur>},
    {"exp_par_cur", "exppc", makeKind<Exp_par_cur>},
    {"imp_par_cur", "imppc", makeKind<Imp_par_cur>},
    {"law_par_cur", "lawpc", makeKind<Law_par_cur>},
    {"rot_spl_sur", "rotsur", makeKind<Rot_spl_sur>},
    {"sum_spl_sur", "sumsur", makeKind<Sum_spl_sur>},
    {"sub_spl_sur", "subsur", makeKind<Sub_spl_sur>},
    {"exact_spl_sur", "exactsur", makeKind<Exact_spl_sur>},
    {"sweep_spl_sur", "sweepsur", makeKind<Sweep_spl_sur>},
    {"VBL_SURF", "vertexblendsur", makeKind<Vbl_spl_sur>},
    {"rb_blend_spl_sur", "rbblnsur", makeKind<Rb_Blend_spl_sur>},
    {"tube_spl_sur", "tubesur", makeKind<Tube_spl_sur>},
    {"pipe_spl_sur", "pipesur", makeKind<Pipe_spl_sur>},
    {"var_blend_spl_sur", "varblendsplsur", makeKind<Var_blend_spl_sur>},
    {"srf_srf_v_bl_spl_sur", "srfsrfblndsur", makeKind<Srf_srf_v_bl_spl_sur>},
    {"off_spl_sur", "offsur", makeKind<Off_spl_sur>},
    // The under-taper kind writes this name only below 300, where its record is the
    // taper's: read as the taper surface, it loses nothing.
    {"tapersur", "tapersur", makeKind<Taper_spl_sur>},
    {"ortho_spl_sur", "orthosur", makeKind<Under_Taper_spl_sur>},
    {"cyl_spl_sur", "cylsur", makeKind<Cyl_sur>},
    {"law_spl_sur", "lawsur", makeKind<Law_spl_sur>},
    {"net_spl_sur", "netsur", makeKind<Net_spl_sur>},
    {"skin_spl_sur", "skinsur", makeKind<Skin_spl_sur>},
};

} // namespace

SUBTYPE_OBJECT* makeSubtype(File& model, std::string_view name)
{
  for (const SubtypeRow& row : kSubtypes)
    if (equalsNoCase(name, row.longName) || equalsNoCase(name, row.shortName))
      return row.make(&model);
  return nullptr;
}

} // namespace ACIS
