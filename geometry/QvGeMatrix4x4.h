#pragma once
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"

class QvGePlanarEnt;
class QvGePlane;

// The 3D transformation: 16 doubles, row-major, entry (i, j) at row i, column j.
// Points and vectors are column vectors multiplied from the right (p' = M p).
// Columns 0 to 2 are the images of the axes, column 3 that of the origin.
class QvGeMatrix4x4
{
public:
  constexpr QvGeMatrix4x4()
      : m_entry{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}
  {
  }

  static const QvGeMatrix4x4 identityMatrix;

  double operator()(int row, int column) const { return m_entry[row][column]; }
  double& operator()(int row, int column) { return m_entry[row][column]; }

  // The linear part applied to a vector (no translation, no projection).
  QvGeVector3d mapVector(const QvGeVector3d& v) const
  {
    return {m_entry[0][0] * v.x + m_entry[0][1] * v.y + m_entry[0][2] * v.z,
            m_entry[1][0] * v.x + m_entry[1][1] * v.y + m_entry[1][2] * v.z,
            m_entry[2][0] * v.x + m_entry[2][1] * v.y + m_entry[2][2] * v.z};
  }
  // M p by the first three rows only, as an affine matrix (fourth row 0, 0, 0, 1) maps it.
  QvGePoint3d mapAffinePoint(const QvGePoint3d& p) const
  {
    return {m_entry[0][0] * p.x + m_entry[0][1] * p.y + m_entry[0][2] * p.z + m_entry[0][3],
            m_entry[1][0] * p.x + m_entry[1][1] * p.y + m_entry[1][2] * p.z + m_entry[1][3],
            m_entry[2][0] * p.x + m_entry[2][1] * p.y + m_entry[2][2] * p.z + m_entry[2][3]};
  }
  // M p with the homogeneous division by the fourth row's result, skipped when that is
  // exactly one (every affine matrix), as dividing by one changes nothing. Inline: the
  // drawing pipeline maps every point of every frame through it.
  QvGePoint3d mapPoint(const QvGePoint3d& p) const
  {
    const QvGePoint3d q = mapAffinePoint(p);
    // No guard for w = 0: callers that pass projective matrices keep points off the
    // vanishing plane.
    const double w = m_entry[3][0] * p.x + m_entry[3][1] * p.y + m_entry[3][2] * p.z + m_entry[3][3];
    if (w == 1.0)
      return q;
    return {q.x / w, q.y / w, q.z / w};
  }

  QvGeMatrix4x4 operator*(const QvGeMatrix4x4& other) const;
  // Formed in a temporary, so either argument may be this matrix.
  QvGeMatrix4x4& assignProduct(const QvGeMatrix4x4& a, const QvGeMatrix4x4& b);
  QvGeMatrix4x4& preMultiply(const QvGeMatrix4x4& left);
  QvGeMatrix4x4& postMultiply(const QvGeMatrix4x4& right);
  QvGeMatrix4x4 transposed() const;
  // Determinant of the upper-left 3x3.
  double det3() const;

  // Affine inverse (row 3 taken as 0, 0, 0, 1). A singular matrix reports code 82
  // and gives the identity.
  QvGeMatrix4x4 inverseCopy() const;
  QvGeMatrix4x4& invertInPlace();
  // False, with out untouched, when |det3| < threshold.
  bool invertAffine(QvGeMatrix4x4& out, double threshold = 1e-300) const;

  bool equalWithin(const QvGeMatrix4x4& other, const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGeMatrix4x4& zeroSmallEntries(const QvGeTolerance& tol = geGlobalTolerance);

  QvGeVector3d xColumn() const { return column(0); }
  QvGeVector3d yColumn() const { return column(1); }
  QvGeVector3d zColumn() const { return column(2); }
  QvGeVector3d translationColumn() const { return column(3); }
  void getAxes(QvGePoint3d& origin, QvGeVector3d& xAxis, QvGeVector3d& yAxis, QvGeVector3d& zAxis) const;
  // The axes are stored as given: neither normalised nor tested.
  QvGeMatrix4x4& assignAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                            const QvGeVector3d& yAxis, const QvGeVector3d& zAxis);
  QvGeMatrix4x4& assignTranslationColumn(const QvGeVector3d& v);

  QvGeMatrix4x4& assignIdentity();
  QvGeMatrix4x4& assignTranslation(const QvGeVector3d& v);
  static QvGeMatrix4x4 translationOf(const QvGeVector3d& v);
  // Counter-clockwise about axis through centre. |angle| < 1e-10 gives the identity;
  // |angle| > 1e10 reports code 5 and gives the identity.
  QvGeMatrix4x4& assignRotation(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre);
  static QvGeMatrix4x4 rotationOf(double angle, const QvGeVector3d& axis, const QvGePoint3d& centre);
  QvGeMatrix4x4& assignScaling(double s, const QvGePoint3d& centre);
  static QvGeMatrix4x4 scalingUniformOf(double s, const QvGePoint3d& centre);
  QvGeMatrix4x4& assignScalingVector(const QvGeVector3d& scale, const QvGePoint3d& centre);
  static QvGeMatrix4x4 scalingOf(const QvGeVector3d& scale, const QvGePoint3d& centre);
  QvGeMatrix4x4& assignMirroring(const QvGePlane& plane);
  // The arbitrary-axis frame of a normal: columns X, Y, unit normal, origin zero.
  QvGeMatrix4x4& assignFrameOfNormal(const QvGeVector3d& normal);
  static QvGeMatrix4x4 frameOfNormal(const QvGeVector3d& normal);
  QvGeMatrix4x4& assignInverseFrameOfNormal(const QvGeVector3d& normal);
  static QvGeMatrix4x4 inverseFrameOfNormal(const QvGeVector3d& normal);
  // Plane to world: columns U, V, normal and origin as the entity stores them.
  QvGeMatrix4x4& assignFromPlanarEnt(const QvGePlanarEnt& plane);
  static QvGeMatrix4x4 frameOfPlanarEnt(const QvGePlanarEnt& plane);
  // World to plane.
  QvGeMatrix4x4& assignToPlanarEnt(const QvGePlanarEnt& plane);
  static QvGeMatrix4x4 inverseFrameOfPlanarEnt(const QvGePlanarEnt& plane);

  bool isDegenerate(const QvGeTolerance& tol = geGlobalTolerance) const;
  bool isConformal(const QvGeTolerance& tol = geGlobalTolerance) const;
  bool hasPerpendicularAxes(const QvGeTolerance& tol = geGlobalTolerance) const;
  bool hasProjectiveRow(const QvGeTolerance& tol = geGlobalTolerance) const;
  // The largest length of the three axis columns.
  double axisScale() const;

private:
  QvGeVector3d column(int j) const { return {m_entry[0][j], m_entry[1][j], m_entry[2][j]}; }
  void setColumn(int j, double x, double y, double z);

  double m_entry[4][4];
};

inline constexpr QvGeMatrix4x4 QvGeMatrix4x4::identityMatrix{};

// The reflection in a plane. The three static coordinate planes are recognised by
// address.
QvGeMatrix4x4 mirroringOf(const QvGePlane& plane);
