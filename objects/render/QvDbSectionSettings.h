#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"

#include <cstdint>
#include <map>

// The settings of one kind of geometry of a section type, kept as read. Bits 0 to 3 of
// flags are kept.
struct SectionGeometrySettings
{
  // The type of the owning record; the files repeat it in each geometry record.
  std::int32_t ownerType = 0;
  std::int32_t kind = 0;
  std::int32_t flags = 0;
  QvCmColor color;
  QvString layerName;
  QvString linetypeName;
  double real40 = 0.0;
  QvString text1;
  std::int32_t lineweight = 0;
  std::int32_t short70 = 0;
  std::int32_t short71 = 0;
  std::int32_t short72 = 0;
  QvString text2;
  double real41 = 0.0;
  double real42 = 0.0;
  double real43 = 0.0;
};

// The settings of one section type with its geometry records by kind.
struct SectionTypeSettings
{
  std::int32_t sectionType = 0;
  std::int32_t int91 = 0;
  QvArray<QvDbObjectId> ids330;
  QvDbObjectId id331;
  QvString text1;
  std::map<std::int32_t, SectionGeometrySettings> geometry;
};

class QvDbSectionSettingsImpl : public QvDbObjectImpl
{
public:
  std::int32_t headerValue = 0;
  std::map<std::int32_t, SectionTypeSettings> typeSettings;
};

// The settings a section owns, per section type and geometry kind; kept intact through
// the files. A record read replaces the one of its key.
class QvDbSectionSettings : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbSectionSettings);
  QV_DECLARE_DB_FACTORY(QvDbSectionSettings);

  std::int32_t headerValue() const;
  std::map<std::int32_t, SectionTypeSettings> typeSettings() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Each type record opens with a group 1 marker and each geometry record with a group 2
  // marker; another group there ends the read with eBadDxfSequence.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbSectionSettings(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbSectionSettingsImpl* impl() const { return static_cast<QvDbSectionSettingsImpl*>(objectImpl()); }
};
