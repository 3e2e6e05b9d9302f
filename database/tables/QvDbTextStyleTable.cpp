#include "database/tables/QvDbTextStyleTable.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "fonts/QvFontServices.h"
#include "graphics/gi/QvGiDrawableTraits.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbTextStyleTableRecord, QvDbSymbolTableRecord, 53)
QV_DEFINE_DB_FACTORY(QvDbTextStyleTableRecord, QvDbTextStyleTableRecordImpl)
QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbTextStyleTable, QvDbSymbolTable, 52)
QV_DEFINE_DB_FACTORY(QvDbTextStyleTable, QvDbTextStyleTableImpl)

using StyleImpl = QvDbTextStyleTableRecordImpl;

namespace {

// The style's part: DWG and both DXF forms file it in the same order.
struct StyleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.flagBit(d.flags, std::uint8_t(kStyleShapeFile));
    io.flagBit(d.flags, std::uint8_t(kStyleVertical));
    io.real(d.textSize, 40);
    io.real(d.xScale, 41);
    io.real(d.obliquingAngle, 50);
    io.uint8(d.generationFlags, 71);
    io.real(d.priorSize, 42);
    io.string(d.fileName, 3);
    io.string(d.bigFontFileName, 4);
  }
};

}

void QvDbTextStyleTableRecord::setDefaults(int measurement)
{
  requireWriteAccess();
  StyleImpl* d = styleImpl();
  d->textSize = 0.0;
  d->obliquingAngle = 0.0;
  d->xScale = 1.0;
  d->generationFlags = 0;
  d->priorSize = measurement == 0 ? 0.2 : 2.5;
}

void QvDbTextStyleTableRecord::setStyleFlag(std::uint8_t bit, bool on)
{
  requireWriteAccess();
  styleImpl()->setFlag(bit, on);
}

void QvDbTextStyleTableRecord::setGenerationFlag(std::uint8_t bit, bool on)
{
  requireWriteAccess();
  std::uint8_t& flags = styleImpl()->generationFlags;
  flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit);
}

bool QvDbTextStyleTableRecord::holdsShapeFile() const
{
  requireReadAccess();
  return styleImpl()->hasFlag(kStyleShapeFile);
}

void QvDbTextStyleTableRecord::setIsShapeFile(bool shapeFile) { setStyleFlag(kStyleShapeFile, shapeFile); }

bool QvDbTextStyleTableRecord::isVertical() const
{
  requireReadAccess();
  return styleImpl()->hasFlag(kStyleVertical);
}

void QvDbTextStyleTableRecord::setVertical(bool vertical) { setStyleFlag(kStyleVertical, vertical); }

bool QvDbTextStyleTableRecord::isBackwards() const
{
  requireReadAccess();
  return (styleImpl()->generationFlags & kTextBackwards) != 0;
}

void QvDbTextStyleTableRecord::setBackwards(bool backwards) { setGenerationFlag(kTextBackwards, backwards); }

bool QvDbTextStyleTableRecord::isUpsideDown() const
{
  requireReadAccess();
  return (styleImpl()->generationFlags & kTextUpsideDown) != 0;
}

void QvDbTextStyleTableRecord::setUpsideDown(bool upsideDown) { setGenerationFlag(kTextUpsideDown, upsideDown); }

double QvDbTextStyleTableRecord::textSize() const
{
  requireReadAccess();
  return styleImpl()->textSize;
}

void QvDbTextStyleTableRecord::setTextSize(double size)
{
  requireWriteAccess();
  styleImpl()->textSize = size;
}

double QvDbTextStyleTableRecord::xScale() const
{
  requireReadAccess();
  return styleImpl()->xScale;
}

void QvDbTextStyleTableRecord::setXScale(double factor)
{
  requireWriteAccess();
  if (factor > 0.0)
    styleImpl()->xScale = factor;
}

double QvDbTextStyleTableRecord::obliquingAngle() const
{
  requireReadAccess();
  return styleImpl()->obliquingAngle;
}

void QvDbTextStyleTableRecord::setObliquingAngle(double angle)
{
  requireWriteAccess();
  styleImpl()->obliquingAngle = angle;
}

double QvDbTextStyleTableRecord::priorSize() const
{
  requireReadAccess();
  return styleImpl()->priorSize;
}

void QvDbTextStyleTableRecord::setPriorSize(double size)
{
  requireWriteAccess();
  styleImpl()->priorSize = size;
}

QvString QvDbTextStyleTableRecord::fontFileName() const
{
  requireReadAccess();
  return styleImpl()->fileName;
}

void QvDbTextStyleTableRecord::assignFontFile(const QvString& fileName)
{
  requireWriteAccess();
  styleImpl()->fileName = fileName;
  styleImpl()->linkFontFiles(true);
}

std::uint32_t QvDbTextStyleTableRecord::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  auto* textStyle = dynamic_cast<QvGiTextStyleTraits*>(traits);
  if (!textStyle)
    return QvDbSymbolTableRecord::setDrawableAttributes(traits);
  QvGiTextStyle style;
  fillGiTextStyle(style);
  textStyle->setTextStyle(style);
  return 0;
}

QvString QvDbTextStyleTableRecord::bigFontFileName() const
{
  requireReadAccess();
  return styleImpl()->bigFontFileName;
}

void QvDbTextStyleTableRecord::assignBigFontFile(const QvString& fileName)
{
  requireWriteAccess();
  styleImpl()->bigFontFileName = fileName;
  styleImpl()->linkFontFiles(true);
}

void QvDbTextStyleTableRecord::setFont(const QvString& typeface, bool bold, bool italic, int charset,
                                       int pitchAndFamily)
{
  requireWriteAccess();
  StyleImpl* d = styleImpl();
  d->typeface = typeface;
  d->bold = bold;
  d->italic = italic;
  d->charset = charset;
  d->pitchAndFamily = pitchAndFamily;
}

void QvDbTextStyleTableRecord::font(QvString& typeface, bool& bold, bool& italic, int& charset,
                                    int& pitchAndFamily) const
{
  requireReadAccess();
  const StyleImpl* d = styleImpl();
  typeface = d->typeface;
  bold = d->bold;
  italic = d->italic;
  charset = d->charset;
  pitchAndFamily = d->pitchAndFamily;
}

void QvDbTextStyleTableRecordImpl::linkFontFiles(bool updateList)
{
  QvDbDatabase* drawing = database();
  const QvString font = resolveTextStyleFontFile(fileName, typeface, bold, italic, drawing);
  if (font != fontLink.fileName())
    fontLink.changeFileName(font, drawing, updateList);
  const QvString bigFont = withShxExtension(bigFontFileName);
  if (bigFont != bigFontLink.fileName())
    bigFontLink.changeFileName(bigFont, drawing, updateList);
}

int QvDbTextStyleTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  readDwgFields<StyleFields>(filer, *styleImpl());
  styleImpl()->linkFontFiles(filer->filerKind() == kFileFiler);
  return eOk;
}

void QvDbTextStyleTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  writeDwgFields<StyleFields>(filer, std::as_const(*styleImpl()));
}

bool QvDbTextStyleTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm form)
{
  if (!readDxfFields<StyleFields>(filer, code, form, *styleImpl()))
    return false;
  if (code == 3 || code == 4)
    styleImpl()->linkFontFiles(filer->filerKind() == kFileFiler);
  return true;
}

void QvDbTextStyleTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  writeDxfFields<StyleFields>(filer, kDxfCurrent, std::as_const(*styleImpl()));
}

void QvDbTextStyleTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfR12Data(filer);
  writeDxfFields<StyleFields>(filer, kDxfR12, std::as_const(*styleImpl()));
}

void QvDbTextStyleTableRecord::closeHook()
{
  QvDbSymbolTableRecord::closeHook();
  if (isErased())
    return;
  StyleImpl* d = styleImpl();
  d->fontLink.registerOnce(d->database());
  d->bigFontLink.registerOnce(d->database());
}

int QvDbTextStyleTableRecord::erasePermission(bool erasing) const
{
  const int result = QvDbSymbolTableRecord::erasePermission(erasing);
  if (result != eOk)
    return result;
  StyleImpl* d = styleImpl();
  d->fontLink.followEraseState(erasing, d->database());
  d->bigFontLink.followEraseState(erasing, d->database());
  return eOk;
}

void QvDbTextStyleTableRecord::handOverHook(QvDbObject* newObject)
{
  QvDbSymbolTableRecord::handOverHook(newObject);
  StyleImpl* d = styleImpl();
  d->fontLink.followEraseState(true, d->database());
  d->bigFontLink.followEraseState(true, d->database());
}

QvDbObjectId QvDbTextStyleTable::add(QvDbSymbolTableRecord* record)
{
  checkRecordToAdd(record);
  const QvSmartPtr<QvDbTextStyleTableRecord> style(record);
  if (!style->styleImpl()->hasFlag(kStyleShapeFile))
    return QvDbSymbolTable::add(record);
  const QvDbObjectId id = adoptRecord(record);
  tableImpl()->insertRecord(id, record->recordImpl()->getName());
  return id;
}

namespace {

constexpr std::uint16_t kLoadingFlags = kTextStyleShapeFile | kTextStyleShxFont | kTextStyleFontsLoaded |
                                        kTextStyleShapeLoaded;

// Whether the two styles ask the font services for the same fonts.
bool sameFontNames(const QvGiTextStyle& a, const QvGiTextStyle& b)
{
  return a.fontDescriptor.flags == b.fontDescriptor.flags && a.fontDescriptor.fileName == b.fontDescriptor.fileName &&
         a.fontDescriptor.typeface == b.fontDescriptor.typeface && a.bigFontFileName() == b.bigFontFileName() &&
         (a.flags & kLoadingFlags) == (b.flags & kLoadingFlags);
}

}

void QvDbTextStyleTableRecord::fillGiTextStyle(QvGiTextStyle& style) const
{
  requireReadAccess();
  StyleImpl* d = styleImpl();
  if (d->fileName.length() == 0 && d->typeface.length() != 0) {
    style.putTypeface(d->typeface, d->bold, d->italic, std::uint8_t(d->charset), std::uint8_t(d->pitchAndFamily));
  } else {
    style.putFontFileName(d->fileName);
    style.putBigFontFileName(d->bigFontFileName);
  }
  style.putTextSize(d->textSize);
  style.putXScale(d->xScale);
  style.putObliqueAngle(d->obliquingAngle);
  style.putBackward(isBackwards());
  style.putUpsideDown(isUpsideDown());
  style.putVertical(isVertical());
  style.markShapeFile(holdsShapeFile());

  QvDbDatabase* database = d->database();
  if (!d->loadedFonts || d->loadedFonts->database != database || !sameFontNames(d->loadedFonts->named, style)) {
    StyleImpl::LoadedFonts fonts{style, database, style};
    fonts.loaded.loadFonts(database);
    d->loadedFonts = std::move(fonts);
  }
  const QvGiTextStyle& loaded = d->loadedFonts->loaded;
  style.fontDescriptor = loaded.fontDescriptor;
  style.font = loaded.font;
  style.bigFont = loaded.bigFont;
  style.loadedFontPath = loaded.loadedFontPath;
  style.flags = std::uint16_t((style.flags & ~kLoadingFlags) | (loaded.flags & kLoadingFlags));
}

bool giTextStyleFromRecordId(const QvDbObjectId& id, QvGiTextStyle& style)
{
  if (id.isNullId())
    return false;
  const QvSmartPtr<QvDbTextStyleTableRecord> record(kQvNoCheck, id.fetchObject(kForRead).get());
  if (!record)
    return false;
  record->fillGiTextStyle(style);
  return true;
}

QvString missingShapeFile(const QvDbTextStyleTableRecord& style)
{
  const QvString fileName = style.fontFileName();
  const QvSmartPtr<QvFontServices> services = QvFontServices::running();
  if (!style.holdsShapeFile() || fileName.isEmpty() || !services)
    return QvString();
  QvGiTextStyle named;
  named.putFontFileName(fileName);
  named.markShapeFile(true);
  return services->fontFilePath(named, style.styleImpl()->database()).isEmpty() ? fileName : QvString();
}

void QvDbTextStyleTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbSymbolTableRecordImpl::audit(info);
  const QvSmartPtr<QvDbTextStyleTableRecord> style(objectId().openObjectOrThrow(kForRead));
  const QvString missing = missingShapeFile(*style);
  // Not a fault of the drawing, which no repair mends: named, not counted.
  if (!missing.isEmpty())
    info->printError(style.get(), auditMessage(database(), kMessageShapeFileNotFound, missing.text()), QvString(),
                     QvString());
}
