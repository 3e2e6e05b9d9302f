#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

// The values of a render settings object, named by their place; the system keeps them as read.
struct RenderSettingsValues
{
  QvString text1;
  QvString text2;
  std::int32_t integer1 = 0;
  bool flag1 = true;
  bool flag2 = true;
  bool flag3 = true;
  bool flag4 = true;
  QvString text3;
  bool flag5 = false;

  bool operator==(const RenderSettingsValues&) const = default;
};

// The values that the extended render settings add; the single-precision ones are filed
// as doubles.
struct MentalRayRenderSettingsValues
{
  std::int32_t mr01 = -1;
  std::int32_t mr02 = 0;
  std::int16_t mr03 = 0;
  double mr04 = 1.0;
  double mr05 = 1.0;
  float mr06 = 0.1f;
  float mr07 = 0.1f;
  float mr08 = 0.1f;
  float mr09 = 0.1f;
  std::int16_t mr10 = 0;
  bool mr11 = true;
  bool mr12 = true;
  std::int32_t mr13 = 2;
  std::int32_t mr14 = 2;
  std::int32_t mr15 = 4;
  bool mr16 = false;
  std::int32_t mr17 = 500;
  bool mr18 = false;
  double mr19 = 1.0;
  std::int32_t mr20 = 10000;
  std::int32_t mr21 = 5;
  std::int32_t mr22 = 5;
  std::int32_t mr23 = 5;
  bool mr24 = false;
  std::int32_t mr25 = 1000;
  bool mr26 = false;
  bool mr27 = false;
  bool mr28 = false;
  double mr29 = 1.0;
  double mr30 = 1.0;
  float mr31 = 1.0f;
  std::int16_t mr32 = 0;
  std::int16_t mr33 = 0;
  float mr34 = 10.0f;
  std::int16_t mr35 = 0;
  bool mr36 = false;
  std::int16_t mr37 = 0;
  bool mr38 = false;
  QvString mr39;
  std::int32_t mr40 = 32;
  std::int16_t mr41 = 0;
  std::int32_t mr42 = 1048;
  double mr43 = 0.0;

  bool operator==(const MentalRayRenderSettingsValues&) const = default;
};

class QvDbRenderSettingsImpl : public QvDbObjectImpl, public RenderSettingsValues
{
};

class QvDbMentalRayRenderSettingsImpl : public QvDbRenderSettingsImpl, public MentalRayRenderSettingsValues
{
};

// Render settings of a drawing, kept, copied, compared and filed; nothing renders with them.
// Their DXF readers take the groups in their fixed order: another group ends the read with
// eBadDxfSequence, the values read before it kept.
class QvDbRenderSettings : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbRenderSettings);
  QV_DECLARE_DB_FACTORY(QvDbRenderSettings);

  QvDbRenderSettings* self() { return this; }
  RenderSettingsValues baseValues() const;
  void setBaseValues(const RenderSettingsValues& values);
  // Whether the other's nine values are equal, texts by case.
  bool sameBaseValues(const QvDbRenderSettings* other) const;

  // From render settings of either class, the nine values; from another object nothing.
  void copyContentsFrom(const QvRxObject* source) override;
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbRenderSettings(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
  QvDbRenderSettingsImpl* settingsImpl() const { return static_cast<QvDbRenderSettingsImpl*>(objectImpl()); }
};

// The render settings of the mental-ray renderer.
class QvDbMentalRayRenderSettings : public QvDbRenderSettings
{
  QV_DECLARE_MEMBERS(QvDbMentalRayRenderSettings);
  QV_DECLARE_DB_FACTORY(QvDbMentalRayRenderSettings);

  MentalRayRenderSettingsValues values() const;
  void setValues(const MentalRayRenderSettingsValues& values);
  bool sameValues(const QvDbMentalRayRenderSettings* other) const;

  // The nine values of any render settings, and the others from mental-ray ones.
  void copyContentsFrom(const QvRxObject* source) override;
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbMentalRayRenderSettings(QvDbObjectImpl* impl)
      : QvDbRenderSettings(impl)
  {
  }

private:
  QvDbMentalRayRenderSettingsImpl* impl() const { return static_cast<QvDbMentalRayRenderSettingsImpl*>(objectImpl()); }
};
