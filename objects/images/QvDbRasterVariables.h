#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"

#include <cstdint>

class QvDbRasterVariablesImpl : public QvDbObjectImpl
{
public:
  std::int32_t classVersion = 0;
  // 0 no frame, 1 the frame drawn after the image, 2 before it.
  std::int16_t imageFrame = 1;
  // 0 draft, 1 high.
  std::int16_t imageQuality = 1;
  // The unit of inserted images: 0 none, 1 mm, 2 cm, 3 m, 4 km, 5 inch, 6 foot, 7 yard,
  // 8 mile, 9 microinch, 10 mil, 11 to 20 as INSUNITS.
  std::int16_t units = 0;
};

// The drawing-wide settings of raster images ("ACAD_IMAGE_VARS" of the named objects):
// how image frames show, the image quality and the insertion unit.
class QvDbRasterVariables : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbRasterVariables);
  QV_DECLARE_DB_FACTORY(QvDbRasterVariables);

  static constexpr const char16_t* kDictionaryName = u"ACAD_IMAGE_VARS";
  // The drawing's object, opened in the mode; made and entered when it is missing, its
  // units taken from INSUNITS. Null for a null database.
  static QvSmartPtr<QvDbRasterVariables> fetchRasterVariables(QvDbDatabase* database, int mode);
  // The units of images for an INSUNITS value.
  static std::int16_t unitsOfInsunits(std::int32_t insunits);

  std::int16_t imageFrameSetting() const;
  void setImageFrameSetting(std::int16_t setting);
  std::int16_t imageQuality() const;
  void setImageQuality(std::int16_t quality);
  std::int16_t units() const;
  void setUnits(std::int16_t units);

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbRasterVariablesImpl* variablesImpl() const { return static_cast<QvDbRasterVariablesImpl*>(objectImpl()); }

protected:
  explicit QvDbRasterVariables(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
