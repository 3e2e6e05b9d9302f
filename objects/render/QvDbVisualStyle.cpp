#include "objects/render/QvDbVisualStyle.h"

#include "database/core/QvDxfFieldIo.h"
#include "objects/render/QvRenderRecords.h"

#include <cmath>
#include <type_traits>

QV_DEFINE_MEMBERS_WITH(QvDbVisualStyle, QvDbObject, u"AcDbVisualStyle", &QvDbVisualStyle::createInstance,
                       (QvClassFilingData{26, 0, 0xFFF, u"VISUALSTYLE", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbVisualStyle, QvDbVisualStyleImpl)

namespace {

constexpr const char16_t* kVisualStyleMarker = u"AcDbVisualStyle";
constexpr std::int16_t kDwgColor62Index = 5;
constexpr std::int16_t kMarkedShort73 = 4;
constexpr std::int32_t kMarkedInt92Bit = 8;

// In DWG order; DXF writes them in the order of kDxfOrder.
struct VisualStyleFields
{
  template <class Io, class Impl> void operator()(Io& io, Impl& d) const
  {
    constexpr bool kWritable = !std::is_const_v<Impl>;
    io.string(d.text2, 2);
    io.int32(d.short70, 70);
    io.int32(d.short71, 71);
    io.int32(d.short72, 72);
    io.int32(d.short73, 73);
    io.real(d.real40, 40);
    io.real(d.real41, 41);
    io.color(d.color63, 63);
    io.int32(d.int90, 90);
    io.int32(d.short74, 74);
    io.int32(d.int91, 91);
    io.color(d.color64, 64);
    io.color(d.color65, 65);
    io.int32(d.short75, 75);
    io.real(d.real42, 42);
    io.int32(d.int92, 92);
    io.color(d.color66, 66);
    io.real(d.real43, 43);
    io.int16As(d.short76, 76);
    io.int16As(d.short77, 77);
    io.int32(d.short78, 78);
    io.color(d.color67, 67);
    io.int16(d.short79, 79);
    io.uint8As(d.short170, 170);
    io.int16(d.short171, 171);
    io.boolean(d.bool290, 290);
    io.int16(d.short174, 174);
    io.int16As(d.short175, 175);
    io.int32(d.int93, 93);
    // Files hold a whole number; copies and undo keep the value.
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable)
            d.real44 = filer->filerKind() == kFileFiler ? double(filer->readInt32()) : filer->readDouble();
        },
        [&](auto* filer) {
          if (filer->filerKind() == kFileFiler)
            filer->writeInt32(std::int32_t(std::trunc(std::clamp(d.real44, -2147483648.0, 2147483647.0))));
          else
            filer->writeDouble(d.real44);
        });
    io.real(d.real44, QvDxfGroup(44).dxfOnly());
    io.int32(d.int173, 173);
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable)
            d.real45 = filer->dwgVersion() >= kDwgR2007 ? filer->readDouble() : 0.0;
        },
        [&](auto* filer) {
          if (filer->dwgVersion() >= kDwgR2007)
            filer->writeDouble(d.real45);
        });
    io.real(d.real45, QvDxfGroup(45).dxfOnly());
    io.boolean(d.bool291, 291);
    io.color(d.color62, QvDxfGroup(62).dxfOnly());
    // Files leave colour 62 out (a file's reader sets index 5); copies and undo keep it.
    io.dwg(
        [&](auto* filer) {
          if constexpr (kWritable) {
            if (filer->filerKind() == kFileFiler)
              d.color62.setColorIndex(kDwgColor62Index);
            else
              d.color62.readDwgFullColor(filer);
          }
        },
        [&](auto* filer) {
          if (filer->filerKind() != kFileFiler)
            d.color62.writeDwgFullColor(filer);
        });
  }
};

constexpr std::int16_t kDxfOrder[] = {2,  70, 71, 72, 73, 90, 40, 41, 62,  63,  74,  91,  64, 65, 75,  175, 42,
                                      92, 66, 43, 76, 77, 78, 67, 79, 170, 171, 290, 174, 93, 44, 173, 291, 45};

// Writes the one field of a declaration that carries the group code.
class OneGroupOut
{
public:
  static constexpr bool kReading = false;
  static constexpr bool kDwg = false;

  OneGroupOut(QvDbDxfFiler* filer, int code)
      : m_out(filer, kDxfCurrent)
      , m_code(code)
  {
  }

  template <class T> void int32(const T& value, const QvDxfGroup& group)
  {
    if (group.code == m_code)
      m_out.field(value, group);
  }
  template <class T> void int16(const T& value, const QvDxfGroup& group) { int32(value, group); }
  template <class T> void int16As(const T& value, const QvDxfGroup& group) { int32(value, group); }
  template <class T> void uint8As(const T& value, const QvDxfGroup& group) { int32(value, group); }
  void boolean(const bool& value, const QvDxfGroup& group) { int32(value, group); }
  void real(const double& value, const QvDxfGroup& group) { int32(value, group); }
  void string(const QvString& value, const QvDxfGroup& group) { int32(value, group); }
  void color(const QvCmColor& value, const QvDxfGroup& group) { int32(value, group); }
  template <class Read, class Write> void dwg(Read&&, Write&&) {}

private:
  QvDxfOut m_out;
  int m_code;
};

} // namespace

int QvDbVisualStyle::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  requireWriteAccess();
  readDwgFields<VisualStyleFields>(filer, *impl());
  return eOk;
}

void QvDbVisualStyle::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeDwgFields<VisualStyleFields>(filer, std::as_const(*impl()));
}

int QvDbVisualStyle::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  requireWriteAccess();
  readDxfSection<VisualStyleFields>(filer, kVisualStyleMarker, *impl());
  return eOk;
}

void QvDbVisualStyle::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kVisualStyleMarker);
  for (const std::int16_t code : kDxfOrder) {
    OneGroupOut io(filer, code);
    VisualStyleFields{}(io, std::as_const(*impl()));
  }
}

void QvDbVisualStyleImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  if (version <= kDwgR2004)
    addSavedByVersionMarker(object);
}

void QvDbVisualStyleImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  removeSavedByVersionMarker(object);
}

QvVisualStyle QvDbVisualStyle::settings() const
{
  requireReadAccess();
  return *impl();
}

void QvDbVisualStyle::setSettings(const QvVisualStyle& settings)
{
  requireWriteAccess();
  static_cast<QvVisualStyle&>(*impl()) = settings;
}

void QvDbVisualStyle::setColor63(const QvCmColor& color, bool mark)
{
  requireWriteAccess();
  impl()->color63 = color;
  if (mark)
    impl()->short73 = kMarkedShort73;
}

void QvDbVisualStyle::setColor66(const QvCmColor& color, bool mark)
{
  requireWriteAccess();
  impl()->color66 = color;
  if (mark)
    impl()->int92 |= kMarkedInt92Bit;
}
