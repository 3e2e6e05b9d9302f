#include "objects/aux/QvDbPlotSettings.h"

#include "database/core/QvDbXrecord.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/tables/QvDbViewTableRecord.h"

QV_DEFINE_MEMBERS_WITH(QvDbPlotSettings, QvDbObject, u"AcDbPlotSettings", &QvDbPlotSettings::createInstance,
                       (QvClassFilingData{22, 42, 0, u"PLOTSETTINGS", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbPlotSettings, QvDbPlotSettingsImpl)

bool QvDbPlotSettings::getModelType() const
{
  requireReadAccess();
  return (plotSettingsImpl()->flags & kPlotModelType) != 0;
}

void QvDbPlotSettings::setModelType(bool model)
{
  requireWriteAccess();
  std::uint16_t& flags = plotSettingsImpl()->flags;
  flags = model ? flags | kPlotModelType : flags & ~kPlotModelType;
}

std::int16_t QvDbPlotSettings::getPlotType() const
{
  requireReadAccess();
  return plotSettingsImpl()->plotType;
}

std::int16_t QvDbPlotSettings::getPaperUnits() const
{
  requireReadAccess();
  return plotSettingsImpl()->paperUnits;
}

bool QvDbPlotSettings::getUseStandardScale() const
{
  requireReadAccess();
  return (plotSettingsImpl()->flags & kPlotUseStandardScale) != 0;
}

std::int16_t QvDbPlotSettings::getStdScaleType() const
{
  requireReadAccess();
  return plotSettingsImpl()->standardScaleType;
}

double QvDbPlotSettings::getStdScaleFactor() const
{
  requireReadAccess();
  return plotSettingsImpl()->standardScaleFactor;
}

void QvDbPlotSettings::getCustomScale(double& numerator, double& denominator) const
{
  requireReadAccess();
  numerator = plotSettingsImpl()->customScaleNumerator;
  denominator = plotSettingsImpl()->customScaleDenominator;
}

std::uint16_t QvDbPlotSettings::getFlags() const
{
  requireReadAccess();
  return plotSettingsImpl()->flags;
}

bool QvDbPlotSettings::getPlotCentered() const
{
  return (getFlags() & kPlotCentered) != 0;
}

bool QvDbPlotSettings::getPrintLineweights() const
{
  return (getFlags() & kPlotPrintLineweights) != 0;
}

bool QvDbPlotSettings::getShowPlotStyles() const
{
  return (getFlags() & kPlotShowPlotStyles) != 0;
}

bool QvDbPlotSettings::getScaleLineweights() const
{
  return (getFlags() & kPlotScaleLineweights) != 0;
}

bool QvDbPlotSettings::getDrawViewportsFirst() const
{
  return (getFlags() & kPlotDrawViewportsFirst) != 0;
}

QvString QvDbPlotSettings::getPlotSettingsName() const
{
  requireReadAccess();
  return plotSettingsImpl()->pageSetupName;
}

namespace {

// Whether the text, lowered, is the ASCII text given in lower case.
bool equalsLowered(std::u16string_view text, std::u16string_view lower)
{
  if (text.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? char16_t(text[i] - u'A' + u'a') : text[i];
    if (c != lower[i])
      return false;
  }
  return true;
}

constexpr std::u16string_view kNoDevice = u"none_device";
constexpr std::u16string_view kPlotConfigExtension = u".pc3";

}

QvString QvDbPlotSettings::getPlotCfgName() const
{
  requireReadAccess();
  const QvString& name = plotSettingsImpl()->plotConfigurationName;
  return equalsLowered(name.text(), kNoDevice) ? QvString(u"None") : name;
}

QvString QvDbPlotSettings::getMediaName() const
{
  requireReadAccess();
  return plotSettingsImpl()->canonicalMediaName;
}

QvString QvDbPlotSettings::getPlotViewName() const
{
  requireReadAccess();
  return plotSettingsImpl()->plotViewName();
}

QvString QvDbPlotSettingsImpl::plotViewName() const
{
  const QvSmartPtr<QvDbViewTableRecord> view(kQvNoCheck, plotViewId.fetchObject(kForRead).get());
  return view ? view->getName() : QvString();
}

void QvDbPlotSettingsImpl::setPlotViewName(const QvDbDatabase* database, const QvString& name)
{
  plotViewId = QvDbObjectId();
  if (!database || name.isEmpty())
    return;
  const QvSmartPtr<QvDbObject> table = database->viewTableId().fetchObject(kForRead);
  if (!table)
    return;
  const QvSmartPtr<QvDbViewTable> views = QvDbViewTable::cast(table.get());
  if (!views)
    throw QvError(eNotThatKindOfClass);
  plotViewId = views->getAt(name);
}

QvString QvDbPlotSettings::getStyleSheet() const
{
  requireReadAccess();
  return plotSettingsImpl()->styleSheetName;
}

void QvDbPlotSettings::getPaperSize(double& width, double& height) const
{
  requireReadAccess();
  width = plotSettingsImpl()->paperWidth;
  height = plotSettingsImpl()->paperHeight;
}

void QvDbPlotSettings::getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const
{
  requireReadAccess();
  const double* margins = plotSettingsImpl()->margins;
  left = margins[0];
  bottom = margins[1];
  right = margins[2];
  top = margins[3];
}

void QvDbPlotSettings::getPaperMargins(double& left, double& bottom, double& right, double& top) const
{
  requireReadAccess();
  const QvDbPlotSettingsImpl* d = plotSettingsImpl();
  left = d->margins[0];
  bottom = d->margins[1];
  right = d->paperWidth - d->margins[2];
  top = d->paperHeight - d->margins[3];
}

std::int16_t QvDbPlotSettings::getPlotRotation() const
{
  requireReadAccess();
  return plotSettingsImpl()->plotRotation;
}

QvGePoint2d QvDbPlotSettings::getPlotOrigin() const
{
  requireReadAccess();
  return plotSettingsImpl()->plotOrigin;
}

void QvDbPlotSettings::getPlotWindow(double& xmin, double& ymin, double& xmax, double& ymax) const
{
  requireReadAccess();
  const QvDbPlotSettingsImpl* d = plotSettingsImpl();
  xmin = d->windowMin.x;
  ymin = d->windowMin.y;
  xmax = d->windowMax.x;
  ymax = d->windowMax.y;
}

QvGePoint2d QvDbPlotSettings::getPaperImageOrigin() const
{
  requireReadAccess();
  return plotSettingsImpl()->paperImageOrigin;
}

namespace {

constexpr const char16_t* kSubclass = u"AcDbPlotSettings";

// The DXF section, whose order differs from the DWG form's: points travel as two
// groups of their own.
struct PlotSettingsDxfFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.pageSetupName, 1);
    io.string(d.plotConfigurationName, 2);
    io.string(d.canonicalMediaName, 4);
    io.dxf(
        QvDxfGroup(6), [&](auto* filer) { d.setPlotViewName(filer->database(), filer->readString()); },
        [&](auto* filer) { filer->writeString(6, d.plotViewName()); });
    for (int i = 0; i < 4; ++i)
      io.real(d.margins[i], 40 + i);
    io.real(d.paperWidth, 44);
    io.real(d.paperHeight, 45);
    io.real(d.plotOrigin.x, 46);
    io.real(d.plotOrigin.y, 47);
    io.real(d.windowMin.x, 48);
    io.real(d.windowMin.y, 49);
    io.real(d.windowMax.x, 140);
    io.real(d.windowMax.y, 141);
    io.real(d.customScaleNumerator, 142);
    io.real(d.customScaleDenominator, 143);
    io.int16As(d.flags, 70);
    io.int16(d.paperUnits, 72);
    io.int16(d.plotRotation, 73);
    io.int16(d.plotType, 74);
    io.string(d.styleSheetName, 7);
    io.int16(d.standardScaleType, 75);
    if (io.version() > kDwgR2000) {
      io.int16(d.shadePlotMode, 76);
      io.int16(d.shadePlotResolution, 77);
      io.int16(d.shadePlotCustomDpi, 78);
    }
    io.real(d.standardScaleFactor, 147);
    io.real(d.paperImageOrigin.x, 148);
    io.real(d.paperImageOrigin.y, 149);
    if (io.version() > kDwgR2004)
      io.softPointer(d.shadePlotId, QvDxfGroup(333).ifSet());
  }
};

// The page's points are two bit doubles each.
template <class Io, class Point>
void bitDoublePoint(Io& io, Point& point)
{
  io.real(point.x);
  io.real(point.y);
}

template <class Io, class Impl>
void filePlotSettings(Io& io, Impl& d)
{
  io.string(d.pageSetupName);
  io.string(d.plotConfigurationName);
  io.int16As(d.flags);
  for (auto& margin : d.margins)
    io.real(margin);
  io.real(d.paperWidth);
  io.real(d.paperHeight);
  io.string(d.canonicalMediaName);
  bitDoublePoint(io, d.plotOrigin);
  io.int16(d.paperUnits);
  io.int16(d.plotRotation);
  io.int16(d.plotType);
  bitDoublePoint(io, d.windowMin);
  bitDoublePoint(io, d.windowMax);
  if (io.version() <= kDwgR2000)
    io.dwg([&](auto* filer) { d.setPlotViewName(filer->database(), filer->readString()); },
           [&](auto* filer) { filer->writeString(d.plotViewName()); });
  io.real(d.customScaleNumerator);
  io.real(d.customScaleDenominator);
  io.string(d.styleSheetName);
  io.int16(d.standardScaleType);
  io.real(d.standardScaleFactor);
  bitDoublePoint(io, d.paperImageOrigin);
  if (io.version() > kDwgR2000) {
    io.int16(d.shadePlotMode);
    io.int16(d.shadePlotResolution);
    io.int16(d.shadePlotCustomDpi);
    io.hardPointer(d.plotViewId);
  } else if constexpr (!std::is_const_v<Impl>) {
    d.resetShadePlot();
  }
  if (io.version() > kDwgR2004)
    io.softPointer(d.shadePlotId);
}

}

int QvDbPlotSettings::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDwgIn io(filer);
  filePlotSettings(io, *plotSettingsImpl());
  plotSettingsImpl()->registerFileNames(filer);
  return eOk;
}

void QvDbPlotSettings::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  QvDwgOut io(filer);
  filePlotSettings(io, std::as_const(*plotSettingsImpl()));
}

int QvDbPlotSettings::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  QvDbPlotSettingsImpl* d = plotSettingsImpl();
  if (!filer->atSubclass(kSubclass))
    return eOk;
  // A record of an older file carries no shaded-plot groups.
  d->resetShadePlot();
  while (!filer->atFieldsEnd())
    readDxfFields<PlotSettingsDxfFields>(filer, filer->nextCode(), kDxfCurrent, *d);
  d->registerFileNames(filer);
  return eOk;
}

void QvDbPlotSettings::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  writeDxfSection<PlotSettingsDxfFields>(filer, kSubclass, std::as_const(*plotSettingsImpl()));
}

void QvDbPlotSettings::copyContentsFrom(const QvRxObject* source)
{
  const QvSmartPtr<QvDbPlotSettings> other(source);
  QvDbDatabase* database = objectImpl()->database();
  QvDbDwgCopyFiler filer(database ? database : other->objectImpl()->database());
  {
    // Only the page setup's part: a layout's own fields would stand before its extended data.
    other->requireReadAccess();
    other->QvDbPlotSettings::writeDwgData(&filer);
    other->objectImpl()->writeXDataDwg(&filer);
  }
  filer.rewind();
  requireWriteAccess();
  QvDbPlotSettings::readDwgData(&filer);
  objectImpl()->readXDataDwg(&filer);
}

void QvDbPlotSettings::closeHook()
{
  if (isErased())
    return;
  QvDbPlotSettingsImpl* d = plotSettingsImpl();
  d->plotConfigLink.registerOnce(d->database());
}

int QvDbPlotSettings::erasePermission(bool erasing) const
{
  QvDbPlotSettingsImpl* d = plotSettingsImpl();
  d->plotConfigLink.followEraseState(erasing, d->database());
  return QvDbObject::erasePermission(erasing);
}

void QvDbPlotSettings::handOverHook(QvDbObject* newObject)
{
  QvDbObject::handOverHook(newObject);
  QvDbPlotSettingsImpl* d = plotSettingsImpl();
  d->plotConfigLink.followEraseState(true, d->database());
}

void QvDbPlotSettingsImpl::resetShadePlot()
{
  shadePlotMode = 0;
  shadePlotResolution = 2;
  shadePlotCustomDpi = 300;
}

void QvDbPlotSettingsImpl::registerFileNames(const QvDbFiler* filer)
{
  if (filer->filerKind() != kFileFiler)
    return;
  const std::u16string_view device = plotConfigurationName.text();
  if (device.size() >= kPlotConfigExtension.size() &&
      equalsLowered(device.substr(device.size() - kPlotConfigExtension.size()), kPlotConfigExtension))
    plotConfigLink.changeFileName(plotConfigurationName, database(), true);
  plotStyleLink.changeFileName(styleSheetName, database(), true);
}

namespace {

constexpr const char16_t* kShadePlotIdGroup = u"SHADEPLOTID";
constexpr const char16_t* kShadePlotGroup = u"SHADEPLOT";
constexpr const char16_t* kResolutionGroup = u"SHADEPLOTRESLEVEL";
constexpr const char16_t* kCustomDpiGroup = u"SHADEPLOTCUSTOMDPI";
constexpr int kGroupKeyCode = 102;
constexpr int kSoftPointerCode = 330;
constexpr int kIntegerCode = 70;
constexpr int kFirstVersionWithRoundTrip = 17;

}

void QvDbPlotSettingsImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  if (!roundTripKept(database()))
    return;
  QvResBufChainBuilder chain;
  if (version >= kFirstVersionWithRoundTrip && version <= kDwgR2004 && !shadePlotId.isNullId()) {
    chain.append(newResBufString(kGroupKeyCode, kShadePlotIdGroup));
    QvSmartPtr<QvResBuf> id = QvResBuf::newResBuf(kSoftPointerCode);
    id->setObjectId(shadePlotId);
    chain.append(id);
  }
  if (version <= kDwgR2000 && (shadePlotMode != 0 || shadePlotResolution != 2 || shadePlotCustomDpi != 300)) {
    for (const auto& [key, value] : {std::pair{kShadePlotGroup, shadePlotMode},
                                     std::pair{kResolutionGroup, shadePlotResolution},
                                     std::pair{kCustomDpiGroup, shadePlotCustomDpi}}) {
      chain.append(newResBufString(kGroupKeyCode, key));
      chain.append(newResBufInt16(kIntegerCode, value));
    }
  }
  if (chain.head())
    object->extensionXrecord(kRoundTripXrecordKey, 1)->appendData(chain.head().get(), database());
}

void QvDbPlotSettingsImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  QvRoundTripXrecord xrecord(object);
  if (!xrecord.exists())
    return;
  const std::size_t end = xrecord.items().size();
  if (const std::size_t at = xrecord.findGroup(kShadePlotIdGroup);
      at < end && xrecord.followedBy(at, {kSoftPointerCode})) {
    shadePlotId = xrecord.at(at + 1).getObjectId(database());
    xrecord.cut(at, at + 2);
  }
  const std::size_t at = xrecord.findGroup(kShadePlotGroup);
  if (at < xrecord.items().size() &&
      xrecord.followedBy(at, {kIntegerCode, kGroupKeyCode, kIntegerCode, kGroupKeyCode, kIntegerCode})) {
    shadePlotMode = xrecord.at(at + 1).getInt16();
    shadePlotResolution = xrecord.at(at + 3).getInt16();
    shadePlotCustomDpi = xrecord.at(at + 5).getInt16();
    xrecord.cut(at, at + 6);
  }
  xrecord.store();
}
