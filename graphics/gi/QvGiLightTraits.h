#pragma once
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "runtime/EntityColor.h"

#include <cstdint>

// What a light drawable sets when it is asked for its attributes.
class QvGiLightTraits : public QvGiDrawableTraits
{
  QV_DECLARE_MEMBERS(QvGiLightTraits);
};

// How a light casts shadows.
struct QvGiShadowParameters
{
  bool shadowsOn = true;
  std::int32_t shadowType = 0;
  std::int16_t shadowMapSize = 256;
  std::uint8_t shadowSoftness = 1;

  bool operator==(const QvGiShadowParameters&) const = default;
};

// How the light of a point or spot light falls off with distance.
struct QvGiLightAttenuation
{
  std::int32_t attenuationType = 0;
  bool useLimits = false;
  double startLimit = 1.0;
  double endLimit = 10.0;

  bool operator==(const QvGiLightAttenuation&) const = default;
};

// The kind of a light, as its drawable kind and its traits' light type give it.
enum QvGiLightType : std::int32_t
{
  kGiDistantLight = 1,
  kGiPointLight = 2,
  kGiSpotLight = 3,
};

// The fields every light has; the colour is a packed EntityColor word.
struct QvGiStandardLightTraitsData
{
  explicit QvGiStandardLightTraitsData(std::int32_t type)
      : lightType(type)
  {
  }

  bool on = false;
  double intensity = 0.0;
  std::uint32_t lightColor = std::uint32_t(kColorByColor) << 24;
  QvGiShadowParameters shadow;
  std::int32_t lightType;
};

struct QvGiPointLightTraitsData : QvGiStandardLightTraitsData
{
  QvGiPointLightTraitsData()
      : QvGiStandardLightTraitsData(kGiPointLight)
  {
  }

  QvGePoint3d position;
  QvGiLightAttenuation attenuation;
};

struct QvGiSpotLightTraitsData : QvGiStandardLightTraitsData
{
  QvGiSpotLightTraitsData()
      : QvGiStandardLightTraitsData(kGiSpotLight)
  {
  }

  QvGePoint3d position;
  QvGePoint3d targetLocation;
  QvGiLightAttenuation attenuation;
  // Cone angles in radians.
  double hotspot = 0.0;
  double falloff = 0.0;
};

struct QvGiDistantLightTraitsData : QvGiStandardLightTraitsData
{
  QvGiDistantLightTraitsData()
      : QvGiStandardLightTraitsData(kGiDistantLight)
  {
  }

  QvGeVector3d lightDirection;
  bool isSunlight = false;
};

class QvGiStandardLightTraits : public QvGiLightTraits
{
  QV_DECLARE_MEMBERS(QvGiStandardLightTraits);

  virtual void setOn(bool on) = 0;
  virtual bool isOn() const = 0;
  virtual void setIntensity(double intensity) = 0;
  virtual double intensity() const = 0;
  virtual void setLightColor(std::uint32_t packedColor) = 0;
  virtual std::uint32_t lightColor() const = 0;
  virtual void setShadowParameters(const QvGiShadowParameters& parameters) = 0;
  virtual QvGiShadowParameters shadowParameters() const = 0;
};

class QvGiPointLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiPointLightTraits);

  virtual void setPosition(const QvGePoint3d& position) = 0;
  virtual QvGePoint3d position() const = 0;
  virtual QvGiLightAttenuation attenuation() const = 0;
  virtual void setAttenuation(const QvGiLightAttenuation& attenuation) = 0;
};

class QvGiSpotLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiSpotLightTraits);

  virtual void setPosition(const QvGePoint3d& position) = 0;
  virtual QvGePoint3d position() const = 0;
  virtual void setTargetLocation(const QvGePoint3d& target) = 0;
  virtual QvGePoint3d targetLocation() const = 0;
  // Angles in radians; false, changing nothing, unless 0 ≤ hotspot ≤ falloff ≤ 160°.
  virtual bool setHotspotAndFalloff(double hotspot, double falloff) = 0;
  virtual double hotspot() const = 0;
  virtual double falloff() const = 0;
  virtual QvGiLightAttenuation attenuation() const = 0;
  virtual void setAttenuation(const QvGiLightAttenuation& attenuation) = 0;
};

class QvGiDistantLightTraits : public QvGiStandardLightTraits
{
  QV_DECLARE_MEMBERS(QvGiDistantLightTraits);

  virtual void setLightDirection(const QvGeVector3d& direction) = 0;
  virtual QvGeVector3d lightDirection() const = 0;
  virtual void setIsSunlight(bool isSunlight) = 0;
  virtual bool isSunlight() const = 0;
};

// The operations every light shares, over the interface and the data of its kind; the
// data is public so that a light node can copy it whole.
template <class Interface, class Data> class QvGiLightTraitsImpl : public Interface, public Data
{
public:
  void setOn(bool on) override { this->on = on; }
  bool isOn() const override { return this->on; }
  void setIntensity(double intensity) override { this->Data::intensity = intensity; }
  double intensity() const override { return this->Data::intensity; }
  void setLightColor(std::uint32_t packedColor) override { this->Data::lightColor = packedColor; }
  std::uint32_t lightColor() const override { return this->Data::lightColor; }
  void setShadowParameters(const QvGiShadowParameters& parameters) override { this->shadow = parameters; }
  QvGiShadowParameters shadowParameters() const override { return this->shadow; }

  const Data& data() const { return *this; }
};

class QvGiPointLightTraitsImpl : public QvGiLightTraitsImpl<QvGiPointLightTraits, QvGiPointLightTraitsData>
{
  QV_DECLARE_MEMBERS(QvGiPointLightTraitsImpl);

  void setPosition(const QvGePoint3d& position) override { this->Data::position = position; }
  QvGePoint3d position() const override { return this->Data::position; }
  QvGiLightAttenuation attenuation() const override { return this->Data::attenuation; }
  void setAttenuation(const QvGiLightAttenuation& attenuation) override { this->Data::attenuation = attenuation; }

private:
  using Data = QvGiPointLightTraitsData;
};

class QvGiSpotLightTraitsImpl : public QvGiLightTraitsImpl<QvGiSpotLightTraits, QvGiSpotLightTraitsData>
{
  QV_DECLARE_MEMBERS(QvGiSpotLightTraitsImpl);

  void setPosition(const QvGePoint3d& position) override { this->Data::position = position; }
  QvGePoint3d position() const override { return this->Data::position; }
  void setTargetLocation(const QvGePoint3d& target) override { this->Data::targetLocation = target; }
  QvGePoint3d targetLocation() const override { return this->Data::targetLocation; }
  bool setHotspotAndFalloff(double hotspot, double falloff) override;
  double hotspot() const override { return this->Data::hotspot; }
  double falloff() const override { return this->Data::falloff; }
  QvGiLightAttenuation attenuation() const override { return this->Data::attenuation; }
  void setAttenuation(const QvGiLightAttenuation& attenuation) override { this->Data::attenuation = attenuation; }

private:
  using Data = QvGiSpotLightTraitsData;
};

class QvGiDistantLightTraitsImpl : public QvGiLightTraitsImpl<QvGiDistantLightTraits, QvGiDistantLightTraitsData>
{
  QV_DECLARE_MEMBERS(QvGiDistantLightTraitsImpl);

  void setLightDirection(const QvGeVector3d& direction) override { this->Data::lightDirection = direction; }
  QvGeVector3d lightDirection() const override { return this->Data::lightDirection; }
  void setIsSunlight(bool isSunlight) override { this->Data::isSunlight = isSunlight; }
  bool isSunlight() const override { return this->Data::isSunlight; }

private:
  using Data = QvGiDistantLightTraitsData;
};
