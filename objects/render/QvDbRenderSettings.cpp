#include "objects/render/QvDbRenderSettings.h"

#include "database/core/QvDxfFieldIo.h"

#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbRenderSettings, QvDbObject, u"AcDbRenderSettings", &QvDbRenderSettings::createInstance,
                       (QvClassFilingData{27, 1, 0x400, u"RENDERSETTINGS", u"SCENEOE"}))
QV_DEFINE_DB_FACTORY(QvDbRenderSettings, QvDbRenderSettingsImpl)
QV_DEFINE_MEMBERS_WITH(QvDbMentalRayRenderSettings, QvDbRenderSettings, u"AcDbMentalRayRenderSettings",
                       &QvDbMentalRayRenderSettings::createInstance,
                       (QvClassFilingData{27, 1, 0x400, u"MENTALRAYRENDERSETTINGS", u"SCENEOE"}))
QV_DEFINE_DB_FACTORY(QvDbMentalRayRenderSettings, QvDbMentalRayRenderSettingsImpl)

namespace {

constexpr const char16_t* kRenderSettingsMarker = u"AcDbRenderSettings";
constexpr const char16_t* kMentalRayMarker = u"AcDbMentalRayRenderSettings";
constexpr std::int32_t kMentalRayClassVersion = 2;

// Reads the groups of a declaration in its order: the first group with another code than
// the field's ends the read (and is left to the caller).
class SequentialDxfIn
{
public:
  static constexpr bool kReading = true;
  static constexpr bool kDwg = false;

  explicit SequentialDxfIn(QvDbDxfFiler* filer)
      : m_filer(filer)
  {
  }
  bool broken() const { return m_broken; }

  template <class T> void field(T& value, const QvDxfGroup& group)
  {
    if (expect(group))
      qvdetail::readDxfValue(m_filer, group, value);
  }
  void int32(std::int32_t& value, const QvDxfGroup& group) { field(value, group); }
  void int16(std::int16_t& value, const QvDxfGroup& group) { field(value, group); }
  void boolean(bool& value, const QvDxfGroup& group) { field(value, group); }
  void real(double& value, const QvDxfGroup& group) { field(value, group); }
  void string(QvString& value, const QvDxfGroup& group) { field(value, group); }
  template <class Read, class Write> void dwg(Read&&, Write&&) {}
  template <class Read, class Write> void dxf(const QvDxfGroup& group, Read&& read, Write&&)
  {
    if (expect(group))
      read(m_filer);
  }

private:
  bool expect(const QvDxfGroup& group)
  {
    if (m_broken)
      return false;
    if (!m_filer->atFieldsEnd() && m_filer->nextCode() == group.code)
      return true;
    if (!m_filer->atFieldsEnd())
      m_filer->pushBackItem();
    m_broken = true;
    return false;
  }

  QvDbDxfFiler* m_filer;
  bool m_broken = false;
};

// A flag that DWG gives as a 32-bit 1 (anything else false) and DXF as 90 (any value but
// 0 true).
template <class Io, class Flag> void fileWholeFlag(Io& io, Flag& flag)
{
  io.dwg(
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Flag>)
          flag = filer->readInt32() == 1;
      },
      [&](auto* filer) { filer->writeInt32(flag ? 1 : 0); });
  io.dxf(
      QvDxfGroup(90),
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Flag>)
          flag = filer->readInt32() != 0;
      },
      [&](auto* filer) { filer->writeInt32(90, flag ? 1 : 0); });
}

// A single-precision value filed as a double (group 40 in DXF).
template <class Io, class Value> void fileSingle(Io& io, Value& value)
{
  io.dwg(
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Value>)
          value = float(filer->readDouble());
      },
      [&](auto* filer) { filer->writeDouble(value); });
  io.dxf(
      QvDxfGroup(40),
      [&](auto* filer) {
        if constexpr (!std::is_const_v<Value>)
          value = float(filer->readDouble());
      },
      [&](auto* filer) { filer->writeDouble(40, value); });
}

struct RenderSettingsFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    io.int32(d.integer1, 90);
    io.string(d.text1, 1);
    io.boolean(d.flag1, 290);
    io.boolean(d.flag2, 290);
    io.boolean(d.flag3, 290);
    io.boolean(d.flag4, 290);
    io.string(d.text3, 1);
    io.string(d.text2, 1);
    fileWholeFlag(io, d.flag5);
  }
};

struct MentalRayFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    // The class version is read and not used.
    io.dwg([](auto* filer) { filer->readInt32(); }, [](auto* filer) { filer->writeInt32(kMentalRayClassVersion); });
    io.dxf(
        QvDxfGroup(90), [](auto* filer) { filer->readInt32(); },
        [](auto* filer) { filer->writeInt32(90, kMentalRayClassVersion); });
    io.int32(d.mr01, 90);
    io.int32(d.mr02, 90);
    io.int16(d.mr03, 70);
    io.real(d.mr04, 40);
    io.real(d.mr05, 40);
    fileSingle(io, d.mr06);
    fileSingle(io, d.mr07);
    fileSingle(io, d.mr08);
    fileSingle(io, d.mr09);
    io.int16(d.mr10, 70);
    io.boolean(d.mr11, 290);
    io.boolean(d.mr12, 290);
    io.int32(d.mr13, 90);
    io.int32(d.mr14, 90);
    io.int32(d.mr15, 90);
    io.boolean(d.mr16, 290);
    io.int32(d.mr17, 90);
    io.boolean(d.mr18, 290);
    io.real(d.mr19, 40);
    io.int32(d.mr20, 90);
    io.int32(d.mr21, 90);
    io.int32(d.mr22, 90);
    io.int32(d.mr23, 90);
    io.boolean(d.mr24, 290);
    io.int32(d.mr25, 90);
    io.boolean(d.mr26, 290);
    io.boolean(d.mr27, 290);
    io.boolean(d.mr28, 290);
    io.real(d.mr29, 40);
    io.real(d.mr30, 40);
    fileSingle(io, d.mr31);
    io.int16(d.mr32, 70);
    io.int16(d.mr33, 70);
    fileSingle(io, d.mr34);
    io.int16(d.mr35, 70);
    io.int16(d.mr37, 70);
    io.boolean(d.mr38, 290);
    io.string(d.mr39, 1);
    io.int32(d.mr40, 90);
    io.int16(d.mr41, 70);
    io.int32(d.mr42, 90);
    io.boolean(d.mr36, 290);
    io.real(d.mr43, 40);
  }
};

// The class's section under its marker: none reads nothing; a group out of order
// answers eBadDxfSequence.
template <class Fields, class Impl> int readSequentialSection(QvDbDxfFiler* filer, const char16_t* marker, Impl& data)
{
  if (!filer->atSubclass(marker))
    return eOk;
  SequentialDxfIn io(filer);
  Fields{}(io, data);
  return io.broken() ? eBadDxfSequence : eOk;
}

} // namespace

QV_DWG_FIELDS_FILING(QvDbRenderSettings, QvDbObject, settingsImpl, RenderSettingsFields)

int QvDbRenderSettings::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  return readSequentialSection<RenderSettingsFields>(filer, kRenderSettingsMarker, *settingsImpl());
}

void QvDbRenderSettings::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  writeDxfSection<RenderSettingsFields>(filer, kRenderSettingsMarker, std::as_const(*settingsImpl()));
}

void QvDbRenderSettings::copyContentsFrom(const QvRxObject* source)
{
  requireWriteAccess();
  if (const QvSmartPtr<QvDbRenderSettings> settings = QvDbRenderSettings::cast(source))
    static_cast<RenderSettingsValues&>(*settingsImpl()) = *settings->settingsImpl();
}

RenderSettingsValues QvDbRenderSettings::baseValues() const
{
  requireReadAccess();
  return *settingsImpl();
}

void QvDbRenderSettings::setBaseValues(const RenderSettingsValues& values)
{
  requireWriteAccess();
  static_cast<RenderSettingsValues&>(*settingsImpl()) = values;
}

bool QvDbRenderSettings::sameBaseValues(const QvDbRenderSettings* other) const
{
  requireReadAccess();
  return other && static_cast<const RenderSettingsValues&>(*settingsImpl()) ==
                      static_cast<const RenderSettingsValues&>(*other->settingsImpl());
}

int QvDbMentalRayRenderSettings::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbRenderSettings::readDwgData(filer))
    return result;
  readDwgFields<MentalRayFields>(filer, *impl());
  return eOk;
}

void QvDbMentalRayRenderSettings::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbRenderSettings::writeDwgData(filer);
  writeDwgFields<MentalRayFields>(filer, std::as_const(*impl()));
}

int QvDbMentalRayRenderSettings::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbRenderSettings::readDxfData(filer))
    return result;
  return readSequentialSection<MentalRayFields>(filer, kMentalRayMarker, *impl());
}

void QvDbMentalRayRenderSettings::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbRenderSettings::writeDxfData(filer);
  writeDxfSection<MentalRayFields>(filer, kMentalRayMarker, std::as_const(*impl()));
}

void QvDbMentalRayRenderSettings::copyContentsFrom(const QvRxObject* source)
{
  QvDbRenderSettings::copyContentsFrom(source);
  if (const QvSmartPtr<QvDbMentalRayRenderSettings> settings = QvDbMentalRayRenderSettings::cast(source))
    static_cast<MentalRayRenderSettingsValues&>(*impl()) = *settings->impl();
}

MentalRayRenderSettingsValues QvDbMentalRayRenderSettings::values() const
{
  requireReadAccess();
  return *impl();
}

void QvDbMentalRayRenderSettings::setValues(const MentalRayRenderSettingsValues& values)
{
  requireWriteAccess();
  static_cast<MentalRayRenderSettingsValues&>(*impl()) = values;
}

bool QvDbMentalRayRenderSettings::sameValues(const QvDbMentalRayRenderSettings* other) const
{
  return sameBaseValues(other) && static_cast<const MentalRayRenderSettingsValues&>(*impl()) ==
                                      static_cast<const MentalRayRenderSettingsValues&>(*other->impl());
}
