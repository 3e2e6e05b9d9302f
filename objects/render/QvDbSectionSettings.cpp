#include "objects/render/QvDbSectionSettings.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfFieldIo.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/indexes/QvDbIdBuffer.h"
#include "objects/render/QvDbSectionManager.h"

#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbSectionSettings, QvDbObject, u"AcDbSectionSettings", &QvDbSectionSettings::createInstance,
                       (QvClassFilingData{26, 0, 0x400, u"SECTION_SETTINGS", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbSectionSettings, QvDbSectionSettingsImpl)

namespace {

constexpr const char16_t* kSettingsMarker = u"AcDbSectionSettings";
constexpr const char16_t* kTypeStart = u"SectionTypeSettings";
constexpr const char16_t* kTypeEnd = u"SectionTypeSettingsEnd";
constexpr const char16_t* kGeometryStart = u"SectionGeometrySettings";
constexpr const char16_t* kGeometryEnd = u"SectionGeometrySettingsEnd";
constexpr std::int32_t kKeptFlags = 0xF;
// The type whose geometry records go without their three trailing bytes.
constexpr std::int32_t kPlainType = 1;
// The fewest bits of a DWG record: its first two longs.
constexpr std::uint32_t kRecordBits = 4;

struct GeometryFields
{
  template <class Io, class Record> void operator()(Io& io, Record& d) const
  {
    constexpr bool kWritable = !std::is_const_v<Record>;
    io.int32(d.ownerType, 90);
    io.int32(d.kind, 91);
    io.int32(d.flags, 92);
    io.color(d.color, 62);
    io.string(d.layerName, 8);
    io.string(d.linetypeName, 6);
    io.real(d.real40, 40);
    io.string(d.text1, 1);
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable) {
            d.flags &= kKeptFlags;
            filer->readBool();
            filer->readBool();
            d.lineweight = filer->readInt8();
            if (d.ownerType != kPlainType)
              for (int i = 0; i < 3; ++i)
                filer->readInt8();
          }
        },
        [&](auto* filer) {
          filer->writeBool(false);
          filer->writeBool(d.ownerType == kPlainType);
          filer->writeInt8(std::int8_t(d.lineweight));
          if (d.ownerType != kPlainType)
            for (int i = 0; i < 3; ++i)
              filer->writeInt8(-1);
        });
    io.int16As(d.lineweight, QvDxfGroup(370).dxfOnly());
    io.int16As(d.short70, 70);
    io.int16As(d.short71, 71);
    io.int16As(d.short72, 72);
    io.string(d.text2, 2);
    io.real(d.real41, 41);
    io.real(d.real42, 42);
    io.real(d.real43, 43);
  }
};

// Puts the record under its key, replacing the one there; its geometry records take
// its type.
void insertType(QvDbSectionSettingsImpl* d, SectionTypeSettings&& record)
{
  for (auto& [kind, geometry] : record.geometry)
    geometry.ownerType = record.sectionType;
  d->typeSettings[record.sectionType] = std::move(record);
}

void readTypeDwg(QvDbDwgFiler* filer, SectionTypeSettings& record)
{
  record.sectionType = filer->readInt32();
  record.int91 = filer->readInt32();
  readIdList(filer, record.ids330, &QvDbDwgFiler::readHardPointerId);
  record.id331 = filer->readHardPointerId();
  record.text1 = filer->readString();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kRecordBits);
  for (std::int32_t i = 0; i < count; ++i) {
    SectionGeometrySettings geometry;
    readDwgFields<GeometryFields>(filer, geometry);
    record.geometry[geometry.kind] = geometry;
  }
}

// Whether the next group is the marker of the code; anything else there is a bad
// sequence.
int takeMarker(QvDbDxfFiler* filer, int code, const char16_t* marker, bool& matches)
{
  if (filer->nextCode() != code)
    return eBadDxfSequence;
  matches = filer->readString().compareNoCase(marker) == 0;
  return eOk;
}

int readGeometryDxf(QvDbDxfFiler* filer, SectionGeometrySettings& geometry)
{
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == 3) {
      filer->readString();
      break;
    }
    readDxfFields<GeometryFields>(filer, code, kDxfCurrent, geometry);
  }
  geometry.flags &= kKeptFlags;
  return eOk;
}

int readTypeDxf(QvDbDxfFiler* filer, SectionTypeSettings& record)
{
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 1:
      record.text1 = filer->readString();
      break;
    case 3:
      if (filer->readString().compareNoCase(kTypeEnd) == 0)
        return eOk;
      break;
    case 90:
      record.sectionType = filer->readInt32();
      break;
    case 91:
      record.int91 = filer->readInt32();
      break;
    case 92:
      filer->readInt32();
      readFollowingDxfIds(filer, record.ids330);
      break;
    case 93: {
      const std::int32_t count = filer->readInt32();
      for (std::int32_t i = 0; i < count && !filer->atFieldsEnd(); ++i) {
        bool matches = false;
        if (const int result = takeMarker(filer, 2, kGeometryStart, matches))
          return result;
        if (!matches)
          continue;
        SectionGeometrySettings geometry;
        if (const int result = readGeometryDxf(filer, geometry))
          return result;
        record.geometry[geometry.kind] = geometry;
      }
      break;
    }
    case 331:
      record.id331 = filer->readObjectId();
      break;
    default:
      break;
    }
  }
  return eOk;
}

} // namespace

int QvDbSectionSettings::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  requireWriteAccess();
  QvDbSectionSettingsImpl* d = impl();
  d->headerValue = filer->readInt32();
  const std::int32_t count = checkedDwgCount(filer, filer->readInt32(), kRecordBits);
  for (std::int32_t i = 0; i < count; ++i) {
    SectionTypeSettings record;
    readTypeDwg(filer, record);
    insertType(d, std::move(record));
  }
  return eOk;
}

void QvDbSectionSettings::writeDwgData(QvDbDwgFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDwgData(filer);
  const QvDbSectionSettingsImpl* d = impl();
  filer->writeInt32(d->headerValue);
  filer->writeInt32(std::int32_t(d->typeSettings.size()));
  for (const auto& [type, record] : d->typeSettings) {
    filer->writeInt32(record.sectionType);
    filer->writeInt32(record.int91);
    writeIdList(filer, record.ids330, &QvDbDwgFiler::writeSoftPointerId);
    filer->writeSoftPointerId(record.id331);
    filer->writeString(record.text1);
    filer->writeInt32(std::int32_t(record.geometry.size()));
    for (const auto& [kind, geometry] : record.geometry)
      writeDwgFields<GeometryFields>(filer, geometry);
  }
}

int QvDbSectionSettings::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  if (!filer->atSubclass(kSettingsMarker))
    return eOk;
  QvDbSectionSettingsImpl* d = impl();
  while (!filer->atFieldsEnd()) {
    const int code = filer->nextCode();
    if (code == 90) {
      d->headerValue = filer->readInt32();
    } else if (code == 91) {
      const std::int32_t count = filer->readInt32();
      for (std::int32_t i = 0; i < count && !filer->atFieldsEnd(); ++i) {
        bool matches = false;
        if (const int result = takeMarker(filer, 1, kTypeStart, matches))
          return result;
        if (!matches)
          continue;
        SectionTypeSettings record;
        if (const int result = readTypeDxf(filer, record))
          return result;
        insertType(d, std::move(record));
      }
    }
  }
  return eOk;
}

void QvDbSectionSettings::writeDxfData(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  QvDbObject::writeDxfData(filer);
  const QvDbSectionSettingsImpl* d = impl();
  filer->writeSubclassMarker(kSettingsMarker);
  filer->writeInt32(90, d->headerValue);
  filer->writeInt32(91, std::int32_t(d->typeSettings.size()));
  for (const auto& [type, record] : d->typeSettings) {
    filer->writeString(1, kTypeStart);
    filer->writeInt32(90, record.sectionType);
    filer->writeInt32(91, record.int91);
    filer->writeInt32(92, std::int32_t(record.ids330.length()));
    for (const QvDbObjectId& id : record.ids330)
      filer->writeObjectId(330, id);
    filer->writeObjectId(331, record.id331);
    filer->writeString(1, record.text1);
    filer->writeInt32(93, std::int32_t(record.geometry.size()));
    for (const auto& [kind, geometry] : record.geometry) {
      filer->writeString(2, kGeometryStart);
      writeDxfFields<GeometryFields>(filer, kDxfCurrent, geometry);
      filer->writeString(3, kGeometryEnd);
    }
    filer->writeString(3, kTypeEnd);
  }
}

std::int32_t QvDbSectionSettings::headerValue() const
{
  requireReadAccess();
  return impl()->headerValue;
}

std::map<std::int32_t, SectionTypeSettings> QvDbSectionSettings::typeSettings() const
{
  requireReadAccess();
  return impl()->typeSettings;
}
