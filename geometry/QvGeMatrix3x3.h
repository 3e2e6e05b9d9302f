#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector2d.h"

// The 2D transformation: nine doubles, row-major. Columns 0 and 1 are the images of
// the axes, column 2 the translation; row 2 is (0, 0, 1) for every matrix built here.
class QvGeMatrix3x3
{
public:
  constexpr QvGeMatrix3x3()
      : m_entry{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}
  {
  }

  static const QvGeMatrix3x3 identityMatrix;

  double operator()(int row, int column) const { return m_entry[row][column]; }
  double& operator()(int row, int column) { return m_entry[row][column]; }

  QvGeMatrix3x3& assignIdentity();
  QvGeMatrix3x3 operator*(const QvGeMatrix3x3& other) const;
  QvGeMatrix3x3& assignProduct(const QvGeMatrix3x3& a, const QvGeMatrix3x3& b);
  double det2() const;
  // Affine inverse; a determinant within ±1e-100 reports code 5 and gives the identity.
  QvGeMatrix3x3 inverseCopy() const;

  QvGeMatrix3x3& assignTranslation(const QvGeVector2d& v);
  static QvGeMatrix3x3 translationOf(const QvGeVector2d& v);
  QvGeMatrix3x3& assignTranslationColumn(const QvGeVector2d& v);
  QvGeMatrix3x3& assignRotation(double angle, const QvGePoint2d& centre);
  static QvGeMatrix3x3 rotationOf(double angle, const QvGePoint2d& centre);
  QvGeMatrix3x3& assignScaling(double s, const QvGePoint2d& centre);
  static QvGeMatrix3x3 scalingOf(double s, const QvGePoint2d& centre);
  QvGeMatrix3x3& assignAxes(const QvGePoint2d& origin, const QvGeVector2d& xAxis, const QvGeVector2d& yAxis);
  void getAxes(QvGePoint2d& origin, QvGeVector2d& xAxis, QvGeVector2d& yAxis) const;
  // The larger length of the two axis columns.
  double axisScale() const;

private:
  double m_entry[3][3];
};

inline constexpr QvGeMatrix3x3 QvGeMatrix3x3::identityMatrix{};
