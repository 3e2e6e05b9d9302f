#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbEntity.h"
#include "geometry/QvGePoint3d.h"
#include "objects/render/QvRenderRecords.h"

#include <numbers>

class QvDbLightImpl : public QvDbEntityImpl
{
public:
  QvDbLightImpl() { color.setRGB(255, 255, 255); }

  // Erased below R2000-era releases and, in mode 1, up to R14; marked otherwise up to 2004.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  // Kept as read.
  std::int32_t classVersion = 1;
  QvString name;
  std::int32_t lightType = kGiSpotLight;
  bool isOn = true;
  bool flag291 = false;
  QvCmColor color;
  double intensity = 1.0;
  QvGePoint3d position;
  QvGePoint3d target{1.0, 1.0, 1.0};
  LightRangeRecord range;
  // Cone angles in radians.
  double innerAngle = std::numbers::pi / 4.0;
  double outerAngle = 50.0 * std::numbers::pi / 180.0;
  LightTraitsRecord record;
};

// A distant (1), point (2) or spot (3) light of a drawing. It draws no geometry; its
// attributes go to the light traits of its type.
class QvDbLight : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbLight);
  QV_DECLARE_DB_FACTORY(QvDbLight);

  QvString name() const;
  void setName(const QvString& name);
  std::int32_t lightType() const;
  void setLightType(std::int32_t type);
  bool isOn() const;
  void setOn(bool on);
  const QvCmColor& lightColor() const;
  void setLightColor(const QvCmColor& color);
  double intensity() const;
  void setIntensity(double intensity);
  QvGePoint3d position() const;
  void setPosition(const QvGePoint3d& position);
  QvGePoint3d target() const;
  void setTarget(const QvGePoint3d& target);
  LightRangeRecord range() const;
  void setRange(const LightRangeRecord& range);
  void coneAngles(double& inner, double& outer) const;
  void setConeAngles(double inner, double outer);
  LightTraitsRecord traitsRecord() const;
  void setTraitsRecord(const LightTraitsRecord& record);

  // The light's type.
  std::uint32_t drawableKind() const override;
  // The entity's traits, then those of its light type: a distant light shines along
  // target - position, point and spot lights from their position with their range, a spot
  // light also at its target within its cone. Standard light traits of another type throw
  // eNotThatKindOfClass.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  // Moves the target and the position.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups 41 and 42 missing from a record give their defaults, 1.0 and 10.0.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbLight(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbLightImpl* impl() const { return static_cast<QvDbLightImpl*>(objectImpl()); }
};
