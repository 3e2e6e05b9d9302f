#pragma once
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisLaws.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeNurbCurve2d.h"

#include <memory>

// Parameter curves: the path of a coedge in its face's surface parameters, held by a
// pcurve entity either as its own subtype or as one of the two parameter curves of an
// intersection curve; and the tolerant coedge, edge and vertex.
namespace ACIS {

class Int_cur;

// The parameter-curve subtypes: no prefix, the long name from 21200.
class Par_cur : public SUBTYPE_OBJECT
{
public:
  Par_cur(File* model, const char* longName, const char* shortName)
      : SUBTYPE_OBJECT(model)
      , m_names{longName, shortName}
  {
  }
  std::string typeName(std::int32_t version) const override;
  void readFields(AUXStreamIn& in) override;
  void writeFields(AUXStreamOut& out) override;
  // The 2D curve; null when there is none.
  virtual const BS2_Curve* bs2Curve() const = 0;
  virtual const SurfaceDef* surface() const = 0;

protected:
  virtual void fileOwnFields(AcisFiler& filer) = 0;

private:
  KindNames m_names;
};

class Exp_par_cur : public Par_cur
{
public:
  explicit Exp_par_cur(File* model)
      : Exp_par_cur(model, "exp_par_cur", "exppc")
  {
  }
  ~Exp_par_cur() override;
  const BS2_Curve* bs2Curve() const override { return &m_curve; }
  const SurfaceDef* surface() const override { return m_surface.get(); }

protected:
  Exp_par_cur(File* model, const char* longName, const char* shortName);
  void fileOwnFields(AcisFiler& filer) override;

private:
  BS2_Curve m_curve;
  double m_value = 0.0;
  std::unique_ptr<SurfaceDef> m_surface;
};

class Imp_par_cur : public Par_cur
{
public:
  explicit Imp_par_cur(File* model)
      : Par_cur(model, "imp_par_cur", "imppc")
      , m_intcurve(model)
  {
  }
  // The intersection curve's first parameter curve and surface for "surf1", else its
  // second; null without them.
  const BS2_Curve* bs2Curve() const override;
  const SurfaceDef* surface() const override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  const Int_cur* intCur() const;
  IntcurveDef m_intcurve;
  bool m_first = true;
};

class Law_par_cur : public Exp_par_cur
{
public:
  explicit Law_par_cur(File* model)
      : Exp_par_cur(model, "law_par_cur", "lawpc")
      , m_law(model)
  {
  }
  const LawDef& law() const { return m_law; }
  const QvGeParamRange& interval() const { return m_interval; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  LawDef m_law;
  QvGeParamRange m_interval;
};

// A parameter-curve definition: reversal, the subtype, two offsets.
class PCurveDef
{
public:
  explicit PCurveDef(File* model)
      : m_model(model)
  {
  }
  virtual ~PCurveDef() = default;
  File* model() const { return m_model; }
  virtual const char* name() const { return "pcurve"; }
  // 1359 when written below version 105.
  virtual void fileFields(AcisFiler& filer);
  // The subtype's 2D curve when it is a parameter curve; else null.
  const BS2_Curve* parCur() const;
  bool isReversed() const { return m_reversed; }
  double offset(int which) const { return m_offsets[which]; }
  void setOffsets(double u, double v)
  {
    m_offsets[0] = u;
    m_offsets[1] = v;
  }
  void fileOffsets(AcisFiler& filer);

private:
  File* m_model;
  bool m_reversed = false;
  SUBTYPE_OBJECT* m_subtype = nullptr;
  double m_offsets[2] = {0.0, 0.0};
};

// Its name alone in a stream; it gives no curve.
class Null_pcurveDef : public PCurveDef
{
public:
  using PCurveDef::PCurveDef;
  const char* name() const override { return "null_pcurve"; }
  void fileFields(AcisFiler&) override {}
};

// A definition by name ("pcurve", "null_pcurve", any case; 1359 for another).
std::unique_ptr<PCurveDef> readPCurveDef(File& model, AUXStreamIn& in);
void writePCurveDef(PCurveDef& definition, AUXStreamOut& out);

class PCurve : public ENTITY
{
public:
  explicit PCurve(File& model)
      : ENTITY(model)
      , m_definition(&model)
  {
  }
  std::string typeName(std::int32_t) const override { return "pcurve"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  // 0: the definition is embedded; 1 or -1 the first, 2 or -2 the second parameter
  // curve of the intersection curve referred to.
  std::int32_t kind() const { return m_kind; }
  const PCurveDef& definition() const { return m_definition; }
  // Kind 0: the subtype's curve moved by the offsets, made once and kept. Otherwise
  // the intersection curve's parameter curve when its surface is there, unreversed.
  // Null when there is none.
  const QvGeNurbCurve2d* parameterCurve() const;

private:
  mutable std::unique_ptr<QvGeNurbCurve2d> m_cached;
  PCurveDef m_definition;
  EntityRef m_extension;
  std::int32_t m_kind = 0;
  EntityRef m_curve;
};

class Tcoedge : public Coedge
{
public:
  using Coedge::Coedge;
  std::string typeName(std::int32_t) const override { return "tcoedge-coedge"; }
  void fileFields(AcisFiler& filer) override;
  void resolveRefs() override;
  double parameter(int which) const { return m_params[which]; }
  ENTITY* reference() const { return m_reference.get(); }

private:
  double m_params[2] = {0.0, 0.0};
  EntityRef m_reference;
};

class Tedge : public Edge
{
public:
  using Edge::Edge;
  std::string typeName(std::int32_t) const override { return "tedge-edge"; }
  void fileFields(AcisFiler& filer) override;
  double tolerance() const { return m_tolerance; }

private:
  double m_tolerance = 0.0;
};

class Tvertex : public Vertex
{
public:
  using Vertex::Vertex;
  std::string typeName(std::int32_t) const override { return "tvertex-vertex"; }
  void fileFields(AcisFiler& filer) override;
  double tolerance() const { return m_tolerance; }

private:
  double m_tolerance = 0.0;
};

} // namespace ACIS
