#pragma once
#include "runtime/EntityColor.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

// A colour of a material: how it is used, a blend factor, and the colour itself.
struct QvGiMaterialColor
{
  std::uint32_t method = 0;
  double factor = 1.0;
  EntityColor color{std::uint32_t(kColorByColor) << 24};
};

class QvGiMaterialTexture : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiMaterialTexture);
};

// A texture computed from a few values rather than read from an image.
class QvGiProceduralTexture : public QvGiMaterialTexture
{
  QV_DECLARE_MEMBERS(QvGiProceduralTexture);

  // The kind codes of textureKind.
  enum Kind : int
  {
    kWood = 0,
    kMarble = 1,
  };

  // True when both textures are of the same class.
  bool sameTextureKind(const QvGiProceduralTexture* other) const
  {
    return other && classOf() == other->classOf();
  }
  virtual int textureKind() const = 0;
  virtual void setFirstColor(const QvGiMaterialColor& color) = 0;
  virtual const QvGiMaterialColor& firstColor() const = 0;
  virtual void setSecondColor(const QvGiMaterialColor& color) = 0;
  virtual const QvGiMaterialColor& secondColor() const = 0;
  virtual void setFirstValue(double value) = 0;
  virtual double firstValue() const = 0;
  virtual void setSecondValue(double value) = 0;
  virtual double secondValue() const = 0;
};

// Colours and values shared by the wood and the marble texture; the values start at 0.
template <class Interface>
class QvGiTwoColorTexture : public Interface
{
public:
  void setFirstColor(const QvGiMaterialColor& color) override { m_firstColor = color; }
  const QvGiMaterialColor& firstColor() const override { return m_firstColor; }
  void setSecondColor(const QvGiMaterialColor& color) override { m_secondColor = color; }
  const QvGiMaterialColor& secondColor() const override { return m_secondColor; }
  void setFirstValue(double value) override { m_firstValue = value; }
  double firstValue() const override { return m_firstValue; }
  void setSecondValue(double value) override { m_secondValue = value; }
  double secondValue() const override { return m_secondValue; }

private:
  QvGiMaterialColor m_firstColor;
  QvGiMaterialColor m_secondColor;
  double m_firstValue = 0.0;
  double m_secondValue = 0.0;
};

class QvGiWoodTexture : public QvGiTwoColorTexture<QvGiProceduralTexture>
{
  QV_DECLARE_MEMBERS(QvGiWoodTexture);

  int textureKind() const override { return kWood; }
  void setThirdValue(double value) { m_thirdValue = value; }
  double thirdValue() const { return m_thirdValue; }

private:
  double m_thirdValue = 0.0;
};

class QvGiMarbleTexture : public QvGiTwoColorTexture<QvGiProceduralTexture>
{
  QV_DECLARE_MEMBERS(QvGiMarbleTexture);

  int textureKind() const override { return kMarble; }
};
