#pragma once
#include "solids/acis/AcisFieldFiling.h"
#include "solids/acis/AcisLaws.h"
#include "solids/acis/AcisSubtypeBases.h"

#include <memory>
#include <vector>

// The intersection-curve kinds: each reads and writes the common part and then the
// fields that say how the curve was defined. Their geometry is the common part's
// approximation.
namespace ACIS {

class CurveDef;

extern const EnumTable kCurveExtensionTable;
extern const EnumTable kLeftRightEdgeTable;
inline constexpr LogicalWords kSurfLogical{"surf1", "surf2"};
inline constexpr LogicalWords kSideLogical{"right", "left"};

// A kind of the family: the long record name from 21200, the short one below; the
// common part, then its own fields (filed in one order both ways), then the bracket.
class IntCurRecord : public Int_cur
{
public:
  IntCurRecord(File* model, const char* longName, const char* shortName)
      : Int_cur(model)
      , m_names{longName, shortName}
  {
  }
  std::string typeName(std::int32_t version) const override;
  void readFields(AUXStreamIn& in) override;
  void writeFields(AUXStreamOut& out) override;

protected:
  virtual void fileOwnFields(AcisFiler& filer) = 0;

private:
  KindNames m_names;
};

class Exact_int_cur : public IntCurRecord
{
public:
  explicit Exact_int_cur(File* model)
      : IntCurRecord(model, "exact_int_cur", "exactcur")
  {
  }
  // The curve's copy becomes the owned approximation.
  Exact_int_cur(File* model, const QvGeNurbCurve3d& curve);

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeParamRange m_interval;
};

class Int_int_cur : public IntCurRecord
{
public:
  explicit Int_int_cur(File* model)
      : IntCurRecord(model, "int_int_cur", "surfintcur")
  {
  }

protected:
  void fileOwnFields(AcisFiler&) override {}
};

class Offset_int_cur : public IntCurRecord
{
public:
  explicit Offset_int_cur(File* model);
  ~Offset_int_cur() override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_curve;
  double m_values[2] = {0.0, 0.0};
  QvGeVector3d m_vector{0.0, 0.0, 0.0};
  LawDef m_laws[2];
  double m_oldValues[2] = {0.0, 0.0};
};

class Law_int_cur : public IntCurRecord
{
public:
  explicit Law_int_cur(File* model)
      : IntCurRecord(model, "law_int_cur", "lawintcur")
      , m_laws(model)
  {
  }
  double startParam() const { return m_start; }
  double endParam() const { return m_end; }
  void setParams(double start, double end)
  {
    m_start = start;
    m_end = end;
  }
  LawDef& law() { return m_laws.law(); }
  std::int32_t lawCount() const { return m_laws.count(); }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  double m_start = 0.0;
  double m_end = 0.0;
  LawList m_laws;
};

class Subset_int_cur : public IntCurRecord
{
public:
  explicit Subset_int_cur(File* model);
  ~Subset_int_cur() override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::int32_t m_extension = 0;
  std::unique_ptr<CurveDef> m_curve;
};

// The kinds whose own field is the side flag from 105 on.
class SidedIntCur : public IntCurRecord
{
public:
  using IntCurRecord::IntCurRecord;
  bool onFirstSurface() const { return m_side; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  bool m_side = false;
};

class Blend_int_cur : public SidedIntCur
{
public:
  explicit Blend_int_cur(File* model)
      : SidedIntCur(model, "blend_int_cur", "bldcur")
  {
  }
};

class Par_int_cur : public SidedIntCur
{
public:
  explicit Par_int_cur(File* model)
      : SidedIntCur(model, "par_int_cur", "parcur")
  {
  }
};

class Surf_int_cur : public SidedIntCur
{
public:
  explicit Surf_int_cur(File* model)
      : SidedIntCur(model, "surf_int_cur", "surfcur")
  {
  }
};

class Off_int_cur : public IntCurRecord
{
public:
  explicit Off_int_cur(File* model)
      : IntCurRecord(model, "off_int_cur", "offintcur")
  {
  }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  double m_values[2] = {0.0, 0.0};
};

class Off_surf_int_cur : public IntCurRecord
{
public:
  explicit Off_surf_int_cur(File* model);
  ~Off_surf_int_cur() override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeParamRange m_intervals[3];
  std::unique_ptr<CurveDef> m_curve;
  double m_values[3] = {0.0, 0.0, 1.0};
};

class Proj_int_cur : public IntCurRecord
{
public:
  explicit Proj_int_cur(File* model);
  ~Proj_int_cur() override;

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::unique_ptr<CurveDef> m_curve;
  bool m_side = false;
};

// Silhouette curves: no record of their own.
class Silh_int_cur : public IntCurRecord
{
public:
  using IntCurRecord::IntCurRecord;

protected:
  void fileOwnFields(AcisFiler&) override {}
};

class Para_silh_int_cur : public Silh_int_cur
{
public:
  explicit Para_silh_int_cur(File* model)
      : Silh_int_cur(model, "para_silh_int_cur", "parasil")
  {
  }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  QvGeVector3d m_vector{0.0, 0.0, 0.0};
  double m_value = 0.0;
};

enum LeftRightEdge : std::int32_t
{
  kEdgeLeft = 0,
  kEdgeMiddle = 1,
  kEdgeRight = 2,
};

class Spring_int_cur : public IntCurRecord
{
public:
  explicit Spring_int_cur(File* model)
      : IntCurRecord(model, "spring_int_cur", "blndsprngcur")
  {
  }
  std::int32_t side() const { return m_side; }

protected:
  void fileOwnFields(AcisFiler& filer) override;

private:
  std::int32_t m_side = kEdgeMiddle;
};

// A helix: its record fills the common part's range, surfaces and parameter curves
// in place of the common part. Below 20800 it is written as the law curve equal to it.
class Helix_int_cur : public Int_cur
{
public:
  explicit Helix_int_cur(File* model)
      : Int_cur(model)
  {
  }
  std::string typeName(std::int32_t version) const override;
  void readFields(AUXStreamIn& in) override;
  void writeFields(AUXStreamOut& out) override;
  const QvGePoint3d& root() const { return m_root; }
  const QvGeVector3d& radial1() const { return m_radial[0]; }
  const QvGeVector3d& radial2() const { return m_radial[1]; }
  const QvGeVector3d& pitch() const { return m_pitch; }
  double radiusGrowth() const { return m_growth; }

private:
  void fileFields(AcisFiler& filer);
  QvGePoint3d m_root;
  QvGeVector3d m_radial[2];
  QvGeVector3d m_pitch;
  double m_growth = 0.0;
  QvGeVector3d m_axis;
};

// A law curve equal to the helix, outside any model.
std::unique_ptr<Law_int_cur> helixToLawCurve(const Helix_int_cur& helix);

// An intcurve entity on an exact curve that is a copy of the NURBS curve.
ENTITY* intcurveFromNurbs(File& model, const QvGeNurbCurve3d& curve);

} // namespace ACIS
