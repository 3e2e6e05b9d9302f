#include "views/QvDbPlotSettingsValidator.h"

#include "database/drawing/QvDbDatabase.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "runtime/QvError.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

QV_DEFINE_MEMBERS(QvDbPlotSettingsValidator, QvRxObject, u"QvDbPlotSettingsValidator")

namespace {

constexpr std::int16_t kPlotExtents = 1;
constexpr std::int16_t kPlotLimits = 2;
constexpr std::int16_t kPlotView = 3;
constexpr std::int16_t kPlotWindow = 4;
constexpr std::int16_t kPlotLayout = 5;
constexpr std::int32_t kInches = 0;
constexpr std::int32_t kPixels = 2;
constexpr int kNoDatabase = 65;

const char16_t* const kNoneDevice = u"None";
const char16_t* const kDwfDevice = u"DWF6 ePlot.pc3";

// The media of device "None"; sizes and units follow from each name.
const char16_t* const kNoneMedia[] = {
    u"Letter_(8.50_x_11.00_Inches)", u"Legal_(8.50_x_14.0_Inches)", u"ANSI_A_(8.50_x_11.00_Inches)",
    u"ANSI_A_(11.00_x_8.50_Inches)", u"ANSI_B_(11.00_x_17.00_Inches)", u"ANSI_B_(17.00_x_11.00_Inches)",
    u"ANSI_C_(17.00_x_22.00_Inches)", u"ANSI_C_(22.00_x_17.00_Inches)", u"ANSI_D_(22.00_x_34.00_Inches)",
    u"ANSI_D_(34.00_x_22.00_Inches)", u"ANSI_E_(34.00_x_44.00_Inches)", u"ANSI_E_(44.00_x_34.00_Inches)",
    u"ARCH_C_(18.00_x_24.00_Inches)", u"ARCH_C_(24.00_x_18.00_Inches)", u"ARCH_D_(24.00_x_36.00_Inches)",
    u"ARCH_D_(36.00_x_24.00_Inches)", u"ARCH_E_(36.00_x_48.00_Inches)", u"ARCH_E_(48.00_x_36.00_Inches)",
    u"ARCH_E1_(30.00_x_42.00_Inches)", u"ARCH_E1_(42.00_x_30.00_Inches)", u"ISO_A4_(210.00_x_297.00_MM)",
    u"ISO_A4_(297.00_x_210.00_MM)", u"ISO_A3_(297.00_x_420.00_MM)", u"ISO_A3_(420.00_x_297.00_MM)",
    u"ISO_A2_(420.00_x_594.00_MM)", u"ISO_A2_(594.00_x_420.00_MM)", u"ISO_A1_(594.00_x_841.00_MM)",
    u"ISO_A1_(841.00_x_594.00_MM)", u"ISO_A0_(841.00_x_1189.00_MM)", u"ISO_A0_(1189.00_x_841.00_MM)",
    u"ISO_B5_(182.00_x_237.00_MM)", u"ISO_B5_(237.00_x_182.00_MM)", u"ISO_B4_(250.00_x_354.00_MM)",
    u"ISO_B4_(354.00_x_250.00_MM)", u"ISO_B2_(500.00_x_707.00_MM)", u"ISO_B2_(707.00_x_500.00_MM)",
    u"ISO_B1_(707.00_x_1000.00_MM)", u"ISO_B1_(1000.00_x_707.00_MM)", u"ISO_C5_(229.00_x_162.00_MM)",
    u"700mm_(700.00_x_1000.00_MM)", u"VGA_(480.00_x_640.00_Pixels)", u"XGA_(768.00_x_1024.00_Pixels)",
    u"Super_VGA_(600.00_x_800.00_Pixels)", u"XGA_Hi-Res_(1200.00_x_1600.00_Pixels)",
    u"Sun_Hi-Res_(1280.00_x_1600.00_Pixels)", u"Sun_Standard_(900.00_x_1152.00_Pixels)",
};

// The media of device "DWF6 ePlot.pc3", all without margins.
const char16_t* const kDwfMedia[] = {
    u"ISO_full_bleed_B5_(250.00_x_176.00_MM)", u"ISO_full_bleed_B5_(176.00_x_250.00_MM)",
    u"ISO_full_bleed_B4_(353.00_x_250.00_MM)", u"ISO_full_bleed_B4_(250.00_x_353.00_MM)",
    u"ISO_full_bleed_B3_(500.00_x_353.00_MM)", u"ISO_full_bleed_B3_(353.00_x_500.00_MM)",
    u"ISO_full_bleed_B2_(707.00_x_500.00_MM)", u"ISO_full_bleed_B2_(500.00_x_707.00_MM)",
    u"ISO_full_bleed_B1_(1000.00_x_707.00_MM)", u"ISO_full_bleed_B1_(707.00_x_1000.00_MM)",
    u"ISO_full_bleed_B0_(1414.00_x_1000.00_MM)", u"ISO_full_bleed_B0_(1000.00_x_1414.00_MM)",
    u"ISO_full_bleed_A5_(210.00_x_148.00_MM)", u"ISO_full_bleed_A5_(148.00_x_210.00_MM)",
    u"ISO_full_bleed_2A0_(1189.00_x_1682.00_MM)", u"ISO_full_bleed_4A0_(1682.00_x_2378.00_MM)",
    u"ISO_full_bleed_A4_(297.00_x_210.00_MM)", u"ISO_full_bleed_A4_(210.00_x_297.00_MM)",
    u"ISO_full_bleed_A3_(420.00_x_297.00_MM)", u"ISO_full_bleed_A3_(297.00_x_420.00_MM)",
    u"ISO_full_bleed_A2_(594.00_x_420.00_MM)", u"ISO_full_bleed_A2_(420.00_x_594.00_MM)",
    u"ISO_full_bleed_A1_(841.00_x_594.00_MM)", u"ISO_full_bleed_A1_(594.00_x_841.00_MM)",
    u"ISO_full_bleed_A0_(841.00_x_1189.00_MM)", u"ISO_full_bleed_B1_(707.00_x_1000.00_MM)",
    u"ARCH_full_bleed_E1_(30.00_x_42.00_Inches)", u"ARCH_full_bleed_E_(36.00_x_48.00_Inches)",
    u"ARCH_full_bleed_D_(36.00_x_24.00_Inches)", u"ARCH_full_bleed_D_(24.00_x_36.00_Inches)",
    u"ARCH_full_bleed_C_(24.00_x_18.00_Inches)", u"ARCH_full_bleed_C_(18.00_x_24.00_Inches)",
    u"ARCH_full_bleed_B_(18.00_x_12.00_Inches)", u"ARCH_full_bleed_B_(12.00_x_18.00_Inches)",
    u"ARCH_full_bleed_A_(12.00_x_9.00_Inches)", u"ARCH_full_bleed_A_(9.00_x_12.00_Inches)",
    u"ANSI_full_bleed_F_(28.00_x_40.00_Inches)", u"ANSI_full_bleed_E_(34.00_x_44.00_Inches)",
    u"ANSI_full_bleed_D_(34.00_x_22.00_Inches)", u"ANSI_full_bleed_D_(22.00_x_34.00_Inches)",
    u"ANSI_full_bleed_C_(22.00_x_17.00_Inches)", u"ANSI_full_bleed_C_(17.00_x_22.00_Inches)",
    u"ANSI_full_bleed_B_(17.00_x_11.00_Inches)", u"ANSI_full_bleed_B_(11.00_x_17.00_Inches)",
    u"ANSI_full_bleed_A_(11.00_x_8.50_Inches)", u"ANSI_full_bleed_A_(8.50_x_11.00_Inches)",
    u"ISO_expand_A0_(841.00_x_1189.00_MM)", u"ISO_A0_(841.00_x_1189.00_MM)", u"ISO_expand_A1_(841.00_x_594.00_MM)",
    u"ISO_expand_A1_(594.00_x_841.00_MM)", u"ISO_A1_(841.00_x_594.00_MM)", u"ISO_A1_(594.00_x_841.00_MM)",
    u"ISO_expand_A2_(594.00_x_420.00_MM)", u"ISO_expand_A2_(420.00_x_594.00_MM)", u"ISO_A2_(594.00_x_420.00_MM)",
    u"ISO_A2_(420.00_x_594.00_MM)", u"ISO_expand_A3_(420.00_x_297.00_MM)", u"ISO expand A3 (297.00 x 420.00 MM)",
    u"ISO_A3_(420.00_x_297.00_MM)", u"ISO_A3_(297.00_x_420.00_MM)", u"ISO_expand_A4_(297.00_x_210.00_MM)",
    u"ISO_expand_A4_(210.00_x_297.00_MM)", u"ISO_A4_(297.00_x_210.00_MM)", u"ISO_A4_(210.00_x_297.00_MM)",
    u"ARCH_expand_E1_(30.00_x_42.00_Inches)", u"ARCH_E1_(30.00_x_42.00_Inches)",
    u"ARCH_expand_E_(36.00_x_48.00_Inches)", u"ARCH_E_(36.00_x_48.00_Inches)",
    u"ARCH_expand_D_(36.00_x_24.00_Inches)", u"ARCH_expand_D_(24.00_x_36.00_Inches)",
    u"ARCH_D_(36.00_x_24.00_Inches)", u"ARCH_D_(24.00_x_36.00_Inches)", u"ARCH_expand_C_(24.00_x_18.00_Inches)",
    u"ARCH_expand_C_(18.00_x_24.00_Inches)", u"ARCH_C_(24.00_x_18.00_Inches)", u"ARCH_C_(18.00_x_24.00_Inches)",
    u"ANSI_expand_E_(34.00_x_44.00_Inches)", u"ANSI_E_(34.00_x_44.00_Inches)",
    u"ANSI_expand_D_(34.00_x_22.00_Inches)", u"ANSI_expand_D_(22.00_x_34.00_Inches)",
    u"ANSI_D_(34.00_x_22.00_Inches)", u"ANSI_D_(22.00_x_34.00_Inches)", u"ANSI_expand_C_(22.00_x_17.00_Inches)",
    u"ANSI_expand_C_(17.00_x_22.00_Inches)", u"ANSI_C_(22.00_x_17.00_Inches)", u"ANSI_C_(17.00_x_22.00_Inches)",
    u"ANSI_expand_B_(17.00_x_11.00_Inches)", u"ANSI_expand_B_(11.00_x_17.00_Inches)",
    u"ANSI_B_(17.00_x_11.00_Inches)", u"ANSI_B_(11.00_x_17.00_Inches)", u"ANSI_expand_A_(11.00_x_8.50_Inches)",
    u"ANSI_expand_A_(8.50_x_11.00_Inches)", u"ANSI_A_(11.00_x_8.50_Inches)", u"ANSI_A_(8.50_x_11.00_Inches)",
};

// Paper units, drawing units and the factor (paper over drawing) of the standard scales,
// by scale type.
struct StandardScale
{
  double paperUnits;
  double drawingUnits;
  double factor;
};

constexpr StandardScale kStandardScales[] = {
    {1, 1, 1.0},           {1, 1536, 1.0 / 1536}, {1, 768, 1.0 / 768}, {1, 384, 1.0 / 384}, {1, 192, 1.0 / 192},
    {1, 128, 1.0 / 128},   {1, 96, 1.0 / 96},     {1, 64, 1.0 / 64},   {1, 48, 1.0 / 48},   {1, 32, 1.0 / 32},
    {1, 24, 1.0 / 24},     {1, 16, 1.0 / 16},     {1, 12, 1.0 / 12},   {1, 4, 1.0 / 4},     {1, 2, 1.0 / 2},
    {1, 1, 1.0},           {1, 1, 1.0},           {1, 2, 0.5},         {1, 4, 0.25},        {1, 8, 0.125},
    {1, 10, 0.1},          {1, 16, 0.0625},       {1, 20, 0.05},       {1, 30, 0.03333333333333},
    {1, 40, 0.025},        {1, 50, 0.02},         {1, 100, 0.01},      {2, 1, 2.0},         {4, 1, 4.0},
    {8, 1, 8.0},           {10, 1, 10.0},         {100, 1, 100.0},     {1000, 1, 1000.0},
};
static_assert(std::size(kStandardScales) == 33);

// Margins of the "None" media (left, bottom, right, top) in each row's units: a quarter
// inch at the sides of the inch rows with three quarters at top and bottom (a quarter
// for Letter and Legal), 7.5 and 20 millimetres, none for pixels.
struct Margins
{
  double left;
  double bottom;
  double right;
  double top;
};
constexpr Margins kLetterMargins = {0.25, 0.25, 0.2500002, 0.2500002};
constexpr Margins kInchMargins = {0.25, 0.75, 0.2500002, 0.7500001};
constexpr Margins kMillimetreMargins = {7.5, 20.0, 7.5, 20.0};

double parseNumber(const std::string& text)
{
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "NAME_(W_x_H_UNITS)": the two numbers and the units the name ends with; blanks may
// stand for the underscores.
PlotMediaRecord mediaFromName(const char16_t* name)
{
  PlotMediaRecord record;
  record.canonicalName = name;
  std::u16string display(name);
  std::replace(display.begin(), display.end(), u'_', u' ');
  record.displayName = QvString(display.c_str());
  std::string narrow;
  for (const char16_t* c = name; *c; ++c)
    narrow.push_back(*c == u'_' ? ' ' : char(*c));
  const std::size_t open = narrow.rfind('(');
  const std::size_t cross = narrow.find(" x ", open);
  const std::size_t unitsAt = narrow.find(' ', cross + 3);
  record.width = parseNumber(narrow.substr(open + 1, cross - open - 1));
  record.height = parseNumber(narrow.substr(cross + 3, unitsAt - cross - 3));
  const std::string units = narrow.substr(unitsAt + 1);
  record.units = units.rfind("Inches", 0) == 0 ? kInches : units.rfind("Pixels", 0) == 0 ? kPixels : 1;
  return record;
}

const QvDbPlotViewSource* s_viewSource = nullptr;

QvDbPlotSettingsImpl* page(QvDbPlotSettings* settings)
{
  return settings->plotSettingsImpl();
}

void setFlag(QvDbPlotSettings* settings, std::uint16_t bit, bool on)
{
  std::uint16_t& flags = page(settings)->flags;
  flags = on ? flags | bit : flags & ~bit;
}

QvSmartPtr<QvDbPlotSettingsValidatorPE> hostExtension()
{
  QvRxDictionary* classes = classDictionaryIfRunning();
  if (!classes)
    return nullptr;
  const QvSmartPtr<QvRxClass> protocol(kQvNoCheck, classes->itemByName(u"QvDbPlotSettingsValidatorPE").get());
  if (!protocol)
    return nullptr;
  const QvRxObjectPtr extension = QvRxObject::classDescriptor()->protocolExtension(protocol.get());
  auto* host = dynamic_cast<QvDbPlotSettingsValidatorPE*>(extension.get());
  return QvSmartPtr<QvDbPlotSettingsValidatorPE>(host);
}

}

void setPlotViewSource(const QvDbPlotViewSource* source)
{
  s_viewSource = source;
}

double standardScaleFactor(std::int16_t scaleType)
{
  if (scaleType < 0 || scaleType >= std::int16_t(std::size(kStandardScales)))
    throw QvError(eInvalidInput);
  return kStandardScales[scaleType].factor;
}

std::int16_t standardScaleIndexOf(double factor)
{
  for (std::int16_t type = std::int16_t(std::size(kStandardScales)) - 1; type >= 0; --type)
    if (std::abs(kStandardScales[type].factor - factor) <= 1e-5)
      return type;
  return -1;
}

bool isQuarterTurn(std::int16_t rotation)
{
  return rotation == 1 || rotation == 3;
}

QvArray<PlotMediaRecord> builtInMedia(const QvString& deviceName)
{
  QvArray<PlotMediaRecord> media;
  if (deviceName == QvString(kNoneDevice)) {
    for (std::size_t i = 0; i < std::size(kNoneMedia); ++i) {
      PlotMediaRecord record = mediaFromName(kNoneMedia[i]);
      const Margins* margins = record.units == kPixels ? nullptr
                               : record.units == kInches ? (i < 2 ? &kLetterMargins : &kInchMargins)
                                                         : &kMillimetreMargins;
      if (margins) {
        record.leftMargin = margins->left;
        record.bottomMargin = margins->bottom;
        record.rightMargin = margins->right;
        record.topMargin = margins->top;
      }
      media.append(record);
    }
  }
  else if (deviceName == QvString(kDwfDevice)) {
    for (const char16_t* name : kDwfMedia)
      media.append(mediaFromName(name));
  }
  return media;
}

// ---- Lists ----

QvDbPlotSettingsValidator::QvDbPlotSettingsValidator()
{
  rebuildLists(nullptr);
}

int QvDbPlotSettingsValidator::rebuildLists(const QvDbPlotSettings* settings)
{
  if (settings)
    settings->requireReadAccess();
  m_devices.clear();
  m_devices.append(kNoneDevice);
  m_devices.append(kDwfDevice);
  if (const QvSmartPtr<QvDbPlotSettingsValidatorPE> host = hostExtension()) {
    host->addDeviceNames(m_devices);
    if (settings)
      syncWithSettings(settings, true);
    m_styleSheets.clear();
    host->addStyleSheetNames(m_styleSheets);
  }
  return eOk;
}

std::int32_t QvDbPlotSettingsValidator::deviceIndexOf(const QvString& name) const
{
  for (std::uint32_t i = 0; i < m_devices.length(); ++i)
    if (m_devices[i] == name)
      return std::int32_t(i);
  return -1;
}

std::int32_t QvDbPlotSettingsValidator::mediaIndexOf(const QvString& name) const
{
  for (std::uint32_t i = 0; i < m_media.length(); ++i)
    if (m_media[i].canonicalName == name)
      return std::int32_t(i);
  return -1;
}

int QvDbPlotSettingsValidator::loadMediaList()
{
  if (m_currentDevice < 0)
    return eInvalidInput;
  const QvString& device = m_devices[std::uint32_t(m_currentDevice)];
  if (device == QvString(kNoneDevice) || device == QvString(kDwfDevice)) {
    m_media = builtInMedia(device);
  }
  else if (const QvSmartPtr<QvDbPlotSettingsValidatorPE> host = hostExtension()) {
    m_media.clear();
    if (host->fillMediaList(device, m_media) != 0)
      return eInvalidInput;
  }
  return m_media.isEmpty() ? eInvalidInput : eOk;
}

int QvDbPlotSettingsValidator::selectDeviceByName(const QvString& name)
{
  if (m_currentDevice < 0 || m_devices[std::uint32_t(m_currentDevice)] != name) {
    const std::int32_t index = deviceIndexOf(name);
    if (index < 0)
      return eInvalidInput;
    m_currentDevice = index;
    if (loadMediaList() != eOk)
      return eInvalidInput;
  }
  return !m_media.isEmpty() || loadMediaList() == eOk ? eOk : eInvalidInput;
}

int QvDbPlotSettingsValidator::selectMediaByName(const QvString& name)
{
  if (m_currentMedia >= 0 && std::uint32_t(m_currentMedia) < m_media.length() &&
      m_media[std::uint32_t(m_currentMedia)].canonicalName == name)
    return eOk;
  const std::int32_t index = mediaIndexOf(name);
  if (index < 0)
    return eInvalidInput;
  m_currentMedia = index;
  return eOk;
}

int QvDbPlotSettingsValidator::syncWithSettings(const QvDbPlotSettings* settings, bool withMedia)
{
  if (selectDeviceByName(settings->getPlotCfgName()) != eOk)
    return eInvalidInput;
  if (withMedia && selectMediaByName(settings->getMediaName()) != eOk)
    return eInvalidInput;
  return eOk;
}

int QvDbPlotSettingsValidator::deviceNames(QvArray<QvString>& names) const
{
  for (const QvString& name : m_devices)
    names.append(name);
  return std::int32_t(m_devices.length());
}

int QvDbPlotSettingsValidator::styleSheetNames(QvArray<QvString>& names) const
{
  for (const QvString& name : m_styleSheets)
    names.append(name);
  return std::int32_t(m_styleSheets.length());
}

int QvDbPlotSettingsValidator::mediaNames(const QvDbPlotSettings* settings, QvArray<QvString>& names)
{
  if (!settings)
    return eInvalidInput;
  settings->requireReadAccess();
  if (syncWithSettings(settings, false) != eOk)
    return eInvalidInput;
  for (const PlotMediaRecord& media : m_media)
    names.append(media.canonicalName);
  return eOk;
}

QvString QvDbPlotSettingsValidator::mediaDisplayNameAt(const QvDbPlotSettings* settings, std::int32_t index)
{
  if (index < 0)
    throw QvError_InvalidIndex();
  if (!settings)
    return QvString();
  settings->requireReadAccess();
  if (syncWithSettings(settings, false) != eOk || std::uint32_t(index) >= m_media.length())
    return QvString();
  return m_media[std::uint32_t(index)].displayName;
}

QvString QvDbPlotSettingsValidator::mediaDisplayNameOf(const QvDbPlotSettings* settings, const QvString& canonicalName)
{
  if (!settings || canonicalName.isEmpty())
    return QvString();
  settings->requireReadAccess();
  if (syncWithSettings(settings, false) != eOk)
    return QvString();
  for (const PlotMediaRecord& media : m_media)
    if (media.canonicalName.compareNoCase(canonicalName) == 0)
      return media.displayName;
  return QvString();
}

QvString QvDbPlotSettingsValidator::closestMediaName(double& width, double& height, std::int32_t& units,
                                                     bool usePrintableArea) const
{
  const double f = units == kInches ? kMillimetresPerInch : 1.0;
  double best = std::numeric_limits<double>::infinity();
  std::int32_t chosen = -1;
  bool turned = false;
  for (std::uint32_t i = 0; i < m_media.length(); ++i) {
    const PlotMediaRecord& row = m_media[i];
    if (units == kPixels && row.units != kPixels)
      continue;
    const double g = row.units == kInches ? kMillimetresPerInch : 1.0;
    const double rowWidth = usePrintableArea ? row.width - row.leftMargin - row.rightMargin : row.width;
    const double rowHeight = usePrintableArea ? row.height - row.topMargin - row.bottomMargin : row.height;
    const double same = std::abs(f * height - g * rowHeight) + std::abs(f * width - g * rowWidth);
    const double across = std::abs(f * width - g * rowHeight) + std::abs(f * height - g * rowWidth);
    // Each row counts with its better orientation, the requested one on a tie; a row in
    // the requested orientation also takes over an equal turned one found before.
    const bool rowTurned = across < same;
    const double cost = rowTurned ? across : same;
    if (cost < best || (cost == best && turned && !rowTurned)) {
      best = cost;
      chosen = std::int32_t(i);
      turned = rowTurned;
      if (best < 1e-7 && !turned)
        break;
    }
  }
  if (chosen < 0)
    return QvString();
  const PlotMediaRecord& row = m_media[std::uint32_t(chosen)];
  width = turned ? row.height : row.width;
  height = turned ? row.width : row.height;
  units = row.units;
  return row.canonicalName;
}

int QvDbPlotSettingsValidator::chooseClosestMedia(QvDbPlotSettings* settings, double& width, double& height,
                                                  std::int32_t& units, bool usePrintableArea)
{
  if (!settings)
    return eInvalidInput;
  settings->requireReadAccess();
  if (syncWithSettings(settings, false) != eOk)
    return eInvalidInput;
  const QvString name = closestMediaName(width, height, units, usePrintableArea);
  return name.isEmpty() ? eInvalidInput : setMedia(settings, name);
}

// ---- Setters ----

int QvDbPlotSettingsValidator::setDevice(QvDbPlotSettings* settings, const QvString& deviceName,
                                         const QvString& mediaName)
{
  if (!settings || deviceName.isEmpty())
    return eInvalidInput;
  settings->requireWriteAccess();
  if (selectDeviceByName(deviceName) != eOk)
    return eInvalidInput;
  page(settings)->plotConfigurationName =
      deviceName.compareNoCase(kNoneDevice) == 0 ? QvString(u"none_device") : deviceName;
  return setMedia(settings, mediaName.isEmpty() ? m_media.first().canonicalName : mediaName);
}

int QvDbPlotSettingsValidator::setMedia(QvDbPlotSettings* settings, const QvString& canonicalName)
{
  if (!settings || canonicalName.isEmpty())
    return eInvalidInput;
  settings->requireWriteAccess();
  if (syncWithSettings(settings, false) != eOk || selectMediaByName(canonicalName) != eOk)
    return eInvalidInput;
  QvDbPlotSettingsImpl* d = page(settings);
  d->canonicalMediaName = canonicalName;
  const PlotMediaRecord& media = m_media[std::uint32_t(m_currentMedia)];
  const double scale = media.units == kInches ? kMillimetresPerInch : 1.0;
  d->paperWidth = media.width * scale;
  d->paperHeight = media.height * scale;
  d->margins[0] = media.leftMargin * scale;
  d->margins[1] = media.bottomMargin * scale;
  d->margins[2] = media.rightMargin * scale;
  d->margins[3] = media.topMargin * scale;
  d->paperUnits = std::int16_t(media.units);
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setPlotOrigin(QvDbPlotSettings* settings, double x, double y)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  page(settings)->plotOrigin = QvGePoint2d(x, y);
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setPlotPaperUnits(QvDbPlotSettings* settings, std::int16_t units)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  if (syncWithSettings(settings, true) != eOk || m_currentMedia < 0 || m_currentDevice < 0)
    return eInvalidInput;
  if (units < 0 || units > kPixels)
    return eInvalidInput;
  if ((m_media[std::uint32_t(m_currentMedia)].units == kPixels) != (units == kPixels))
    return eInvalidInput;
  page(settings)->paperUnits = units;
  return eOk;
}

int QvDbPlotSettingsValidator::setPlotRotation(QvDbPlotSettings* settings, std::int16_t rotation)
{
  // Only quarter turns have a meaning; any other value would be filed and misread.
  if (!settings || rotation < 0 || rotation > 3)
    return eInvalidInput;
  settings->requireWriteAccess();
  page(settings)->plotRotation = rotation;
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setPlotCentered(QvDbPlotSettings* settings, bool centered)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  setFlag(settings, kPlotCentered, centered);
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setPlotType(QvDbPlotSettings* settings, std::int16_t plotType)
{
  if (!settings || plotType < 0 || plotType > kPlotLayout)
    return eInvalidInput;
  if (plotType == (settings->getModelType() ? kPlotLayout : kPlotLimits))
    return eInvalidInput;
  settings->requireWriteAccess();
  QvDbPlotSettingsImpl* d = page(settings);
  d->plotType = plotType;
  if (plotType == kPlotLayout) {
    d->flags &= ~kPlotCentered;
    if ((d->flags & kPlotUseStandardScale) && d->standardScaleType == 0) {
      d->standardScaleFactor = 1.0;
      d->customScaleNumerator = 1.0;
      d->customScaleDenominator = 1.0;
    }
  }
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setPlotWindow(QvDbPlotSettings* settings, double x1, double y1, double x2, double y2)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  page(settings)->windowMin = QvGePoint2d(std::min(x1, x2), std::min(y1, y2));
  page(settings)->windowMax = QvGePoint2d(std::max(x1, x2), std::max(y1, y2));
  return eOk;
}

int QvDbPlotSettingsValidator::setPlotViewName(QvDbPlotSettings* settings, const QvString& viewName)
{
  if (!settings)
    return eInvalidInput;
  if (!settings->objectImpl()->database())
    throw QvError(kNoDatabase);
  settings->requireWriteAccess();
  page(settings)->setPlotViewName(settings->objectImpl()->database(), viewName);
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setUseStandardScale(QvDbPlotSettings* settings, bool use)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  setFlag(settings, kPlotUseStandardScale, use);
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setCustomScale(QvDbPlotSettings* settings, double paperUnits, double drawingUnits)
{
  // The scale is their quotient: neither may be zero, negative or not a number.
  if (!settings || !(paperUnits > 0.0) || !(drawingUnits > 0.0) || !std::isfinite(paperUnits / drawingUnits))
    return eInvalidInput;
  settings->requireWriteAccess();
  setFlag(settings, kPlotUseStandardScale, false);
  page(settings)->customScaleNumerator = paperUnits;
  page(settings)->customScaleDenominator = drawingUnits;
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setStyleSheet(QvDbPlotSettings* settings, const QvString& name)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  if (std::none_of(m_styleSheets.begin(), m_styleSheets.end(), [&](const QvString& sheet) { return sheet == name; }))
    return eInvalidInput;
  page(settings)->styleSheetName = name;
  return eOk;
}

int QvDbPlotSettingsValidator::setStandardScaleType(QvDbPlotSettings* settings, std::int16_t scaleType)
{
  if (!settings || scaleType < 0 || scaleType >= std::int16_t(std::size(kStandardScales)))
    return eInvalidInput;
  settings->requireWriteAccess();
  QvDbPlotSettingsImpl* d = page(settings);
  const double factor = kStandardScales[scaleType].factor;
  d->flags |= kPlotUseStandardScale;
  d->standardScaleType = scaleType;
  d->standardScaleFactor = factor;
  // As files keep a scale: 1 paper unit over the drawing units it shows.
  d->customScaleNumerator = 1.0;
  d->customScaleDenominator = 1.0 / factor;
  return recompute(settings);
}

int QvDbPlotSettingsValidator::setStandardScaleValue(QvDbPlotSettings* settings, double factor)
{
  const std::int16_t type = standardScaleIndexOf(factor);
  if (!settings || type < 0)
    return eInvalidInput;
  return setStandardScaleType(settings, type);
}

int QvDbPlotSettingsValidator::setPaperZoomFlag(QvDbPlotSettings* settings, bool on)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  setFlag(settings, kPlotZoomToPaperOnUpdate, on);
  return eOk;
}

int QvDbPlotSettingsValidator::clearPlotSettings(QvDbPlotSettings* settings)
{
  if (!settings)
    return eInvalidInput;
  settings->requireWriteAccess();
  QvDbPlotSettingsImpl* d = page(settings);
  d->plotOrigin = QvGePoint2d();
  d->windowMin = QvGePoint2d();
  d->windowMax = QvGePoint2d();
  d->paperImageOrigin = QvGePoint2d();
  d->paperWidth = 0.0;
  d->paperHeight = 0.0;
  std::fill(std::begin(d->margins), std::end(d->margins), 0.0);
  d->paperUnits = 0;
  d->plotRotation = 0;
  d->plotType = 0;
  d->standardScaleType = 0;
  d->styleSheetName = QvString();
  d->standardScaleFactor = 1.0;
  d->customScaleNumerator = 1.0;
  d->customScaleDenominator = 1.0;
  return eOk;
}

// ---- Scale and origin ----

int QvDbPlotSettingsValidator::recompute(QvDbPlotSettings* settings)
{
  return recomputeScaleAndOrigin(settings);
}

int QvDbPlotSettingsValidator::recomputeScaleAndOrigin(QvDbPlotSettings* settings)
{
  try {
    settings->requireWriteAccess();
    QvDbDatabase* database = settings->objectImpl()->database();
    if (!database)
      return kNoDatabase;
    QvDbPlotSettingsImpl* d = page(settings);
    const bool fit = (d->flags & kPlotUseStandardScale) && d->standardScaleType == 0;
    const bool centred = (d->flags & kPlotCentered) != 0;
    if (!fit && !centred)
      return eOk;
    PlotViewFacts view;
    if (!s_viewSource)
      return eNullObjectId;
    if (const int result = s_viewSource->viewFor(settings, view))
      return result;
    const bool model = (d->flags & kPlotModelType) != 0;
    QvGePoint3d reference = model || d->plotType != kPlotWindow ? view.target : view.lookAt;

    // The printable area, its sides exchanged by a quarter turn.
    double printableWidth = d->paperWidth - d->margins[0] - d->margins[2];
    double printableHeight = d->paperHeight - d->margins[1] - d->margins[3];
    if (isQuarterTurn(d->plotRotation))
      std::swap(printableWidth, printableHeight);

    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
    bool areaFound = true;
    auto takeExtents = [&] {
      if (view.hasExtents) {
        xmin = view.extentsMin.x;
        ymin = view.extentsMin.y;
        xmax = view.extentsMax.x;
        ymax = view.extentsMax.y;
      }
      areaFound = view.hasExtents;
    };
    switch (d->plotType) {
    case 0:
    case kPlotView:
      xmin = -view.fieldWidth / 2;
      xmax = view.fieldWidth / 2;
      ymin = -view.fieldHeight / 2;
      ymax = view.fieldHeight / 2;
      break;
    case kPlotExtents:
      takeExtents();
      if (!areaFound && !model)
        return eOk;
      break;
    case kPlotLimits:
      if (view.target.coincides(QvGePoint3d::originPoint) &&
          view.eyeDirection.codirectionalWithin(QvGeVector3d::zAxisVector)) {
        xmin = database->currentLIMMIN().x;
        ymin = database->currentLIMMIN().y;
        xmax = database->currentLIMMAX().x;
        ymax = database->currentLIMMAX().y;
      }
      else {
        takeExtents();
      }
      break;
    case kPlotWindow:
      xmin = std::min(d->windowMin.x, d->windowMax.x);
      xmax = std::max(d->windowMin.x, d->windowMax.x);
      ymin = std::min(d->windowMin.y, d->windowMax.y);
      ymax = std::max(d->windowMin.y, d->windowMax.y);
      break;
    case kPlotLayout:
      if (!model)
        return eOk;
      areaFound = false;
      break;
    default:
      areaFound = false;
      break;
    }
    if (!areaFound)
      reference = QvGePoint3d::originPoint;
    if (view.worldToEye)
      reference = view.worldToEye(view, reference);

    double scale;
    if (fit) {
      d->flags |= kPlotUseStandardScale;
      d->customScaleNumerator = 1.0;
      d->standardScaleType = 0;
      double denominator = 1.0;
      if (std::abs(printableWidth) > 1e-10 && std::abs(printableHeight) > 1e-10) {
        const double s = std::max(std::abs(ymax - ymin) / printableHeight, std::abs(xmax - xmin) / printableWidth);
        denominator = std::abs(s) <= 1e-10 ? 1.0 : d->paperUnits == kInches ? s * kMillimetresPerInch : s;
      }
      d->customScaleDenominator = denominator;
      d->standardScaleFactor = 1.0 / denominator;
      scale = d->standardScaleFactor;
    }
    else {
      scale = (d->flags & kPlotUseStandardScale) ? d->standardScaleFactor
                                                 : d->customScaleNumerator / d->customScaleDenominator;
    }
    if (centred) {
      double imageX = reference.x - xmin;
      double imageY = reference.y - ymin;
      if (d->paperUnits == kInches) {
        imageX *= kMillimetresPerInch;
        imageY *= kMillimetresPerInch;
        scale *= kMillimetresPerInch;
      }
      d->paperImageOrigin = QvGePoint2d(imageX, imageY);
      const double ox = scale * xmin - (scale * (xmin + xmax) - printableWidth) * 0.5;
      const double oy = scale * ymin - (scale * (ymin + ymax) - printableHeight) * 0.5;
      d->plotOrigin = isQuarterTurn(d->plotRotation) ? QvGePoint2d(oy, ox) : QvGePoint2d(ox, oy);
    }
    return eOk;
  }
  catch (const QvError&) {
    return eInvalidInput;
  }
}
