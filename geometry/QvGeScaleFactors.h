#pragma once

class QvGeMatrix4x4;

// Three per-axis scale factors, as block references and dimensions keep them.
struct QvGeScaleFactors
{
  constexpr QvGeScaleFactors() = default;
  constexpr QvGeScaleFactors(double x, double y, double z)
      : sx(x)
      , sy(y)
      , sz(z)
  {
  }

  static const QvGeScaleFactors identity;

  bool isUniform(double tolerance) const;
  // The scaling by the factors about the origin.
  QvGeMatrix4x4& toMatrix(QvGeMatrix4x4& m) const;
  // Divides the factors out of the matrix's axes. A mirroring matrix keeps no
  // mirror: sx takes it as a negative factor. A zero factor reports code 5 and
  // changes nothing.
  QvGeScaleFactors& removeFromMatrix(QvGeMatrix4x4& m);

  double sx = 1.0;
  double sy = 1.0;
  double sz = 1.0;
};

inline constexpr QvGeScaleFactors QvGeScaleFactors::identity{1.0, 1.0, 1.0};
