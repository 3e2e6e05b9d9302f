#include "database/host/QvDbHostAppServices.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbPagingList.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDwgVersion.h"
#include "database/host/QvFileSearch.h"
#include "database/host/QvFontFileIndex.h"
#include "fileio/QvDrawingFileError.h"
#include "fonts/QvTrueTypeFont.h"
#include "database/ids/QvDbObjectId.h"
#include "database/text/QvFontMapper.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The extension of the name's last part, dot included, in upper case; empty without one.
QvString upperExtension(const QvString& name)
{
  const QvString bare = bareFileName(name);
  const int dot = bare.findLastChar(u'.');
  if (dot < 0)
    return QvString();
  QvString extension = bare.tailFrom(dot);
  extension.toUpperInPlace();
  return extension;
}

bool searchesSupportFolders(int hint)
{
  return hint == kFindFontFile || hint == kFindShapeFile || hint == kFindTrueTypeFile ||
         hint == kFindPatternFile;
}

// The folders of the "ACAD" environment variable.
std::vector<QvString> supportFolders()
{
  std::vector<QvString> folders;
  const char* value = std::getenv("ACAD");
  if (!value)
    return folders;
  const QvString text = QvString::fromUtf8(value);
  for (int start = 0; start <= text.length();) {
    int end = text.findCharAfter(u';', start);
    if (end < 0)
      end = text.length();
    if (end > start)
      folders.push_back(text.substring(start, end - start));
    start = end + 1;
  }
  return folders;
}

}

QV_DEFINE_RTTI_MEMBERS(QvDbHostAppServices, QvRxObject, u"QvDbHostAppServices")

std::uint32_t QvDbHostAppServices::hatchLineLimit() const
{
  const std::int32_t density = getMAXHATCHDENSITY();
  return density < 0 ? 0 : std::uint32_t(density);
}

QvDbSystemServices* QvDbHostAppServices::systemServices() const
{
  return databaseSystemServices();
}

QvString QvDbHostAppServices::messageForCode(int code, ...) const
{
  va_list arguments;
  va_start(arguments, code);
  QvString text = messageForCodeV(code, &arguments);
  va_end(arguments);
  return text;
}

QvString QvDbHostAppServices::messageForCodeV(int code, va_list* arguments) const
{
  return errorMessageServices().messageTextV(code, arguments);
}

void QvDbHostAppServices::warningText(const QvString& text) const
{
  systemServices()->warningText(text);
}

void QvDbHostAppServices::describeResult(int code, const QvDbObjectId& id) const
{
  QvString text = messageForCodeV(code, nullptr);
  if (!id.isNullId())
    text += u": " + objectDescription(id);
  warningText(text);
}

QvString QvDbHostAppServices::withDefaultExtension(const QvString& fileName, int hint)
{
  if (!upperExtension(fileName).isEmpty())
    return fileName;
  if (hint == kFindTrueTypeFile)
    return fileName + u".ttf";
  if (hint == kFindShapeFile)
    return fileName + u".shx";
  return fileName;
}

QvString QvDbHostAppServices::supportFileName(const QvString& bareName, int& hint)
{
  if (!searchesSupportFolders(hint))
    return bareName;
  const QvString extension = upperExtension(bareName);
  if (extension == u".TTF" || extension == u".TTC") {
    hint = kFindTrueTypeFile;
    return bareName;
  }
  if (extension == u".SHX" || extension == u".PAT" || extension == u".JHF")
    return bareName;
  return bareName + (hint == kFindPatternFile ? u".pat" : u".shx");
}

QvString QvDbHostAppServices::locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const
{
  if (fileName.isEmpty())
    return QvString();
  const QvString name = withDefaultExtension(fileName, hint);
  QvString found = findReadableFile(name);
  if (!found.isEmpty())
    return found;
  QvString bare = bareFileName(name);
  found = findReadableFile(bare);
  if (!found.isEmpty())
    return found;

  if (searchesSupportFolders(hint)) {
    bare = supportFileName(bare, hint);
    for (const QvString& folder : supportFolders()) {
      found = findReadableFile(joinPath(folder, bare));
      if (!found.isEmpty())
        return found;
    }
  }
  if (hint != kFindTrueTypeFile && database) {
    const QvString folder = folderOf(database->databaseImpl()->fileName);
    if (!folder.isEmpty()) {
      if (!isAbsolutePath(name)) {
        found = findReadableFile(joinPath(folder, name));
        if (!found.isEmpty())
          return found;
      }
      found = findReadableFile(joinPath(folder, bare));
      if (!found.isEmpty())
        return found;
    }
  }
  if (hint == kFindFontFile || hint == kFindTrueTypeFile) {
    found = QvFontFileIndex::systemFonts().findFile(bare);
    if (!found.isEmpty() && isReadableFile(found))
      return found;
  }
  return QvString();
}

QvRxClass* QvDbHostAppServices::databaseDescriptor() const
{
  return QvDbDatabase::classDescriptor();
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::makeDatabase(bool createDefaults, int measurement)
{
  const QvRxClass* descriptor = databaseDescriptor();
  if (!descriptor)
    raiseError(eNotInitializedYet);
  QvSmartPtr<QvDbDatabase> database(descriptor->instantiate());
  database->databaseImpl()->setHostServices(this);
  if (createDefaults)
    database->createDefaultContents(measurement);
  else
    database->databaseImpl()->header().DWGCODEPAGE = systemServices()->systemCodePage();
  return database;
}

QvDbPlotSettingsValidator* QvDbHostAppServices::plotValidator()
{
  if (!m_plotValidator)
    m_plotValidator = QvRxObjectImpl<QvDbPlotSettingsValidator>::createObject();
  return m_plotValidator.get();
}

QvHatchPatternManager* QvDbHostAppServices::hatchPatternManager()
{
  if (!m_hatchPatternManager) {
    m_hatchPatternManager = QvHatchPatternManager::makeThroughClass();
    m_hatchPatternManager->setHostServices(this);
  }
  return m_hatchPatternManager.get();
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::openDrawingFile(const QvString& path, bool allowCodePageConversion,
                                                              bool partialLoad, int shareMode,
                                                              const QvString& password)
{
  if (!password.isEmpty())
    rememberPassword(path, password);
  return readFile(path, shareMode, partialLoad, password);
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::readFile(const QvString& path, int shareMode, bool partialLoad,
                                                       const QvString& password)
{
  return readFileWithAudit(path, shareMode, partialLoad, nullptr, password);
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::recoverFile(const QvString& path, int shareMode, QvDbAuditInfo* audit,
                                                          const QvString& password)
{
  if (!audit)
    throw QvError(eNullObjectPointer);
  return readFileWithAudit(path, shareMode, false, audit, password);
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::recoverDrawingStream(QvStreamBuf* stream, QvDbAuditInfo* audit,
                                                                   const QvString& password)
{
  if (!audit)
    throw QvError(eNullObjectPointer);
  return readStreamWithAudit(stream, QvString(), false, audit, password);
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::readFileWithAudit(const QvString& path, int shareMode, bool partialLoad,
                                                                QvDbAuditInfo* audit, const QvString& password)
{
  // Memory that runs out while the file is opened fails the open like a damaged file.
  QvSmartPtr<QvStreamBuf> stream;
  try {
    stream = systemServices()->openFileStream(path, GENERIC_READ, shareMode, OPEN_EXISTING);
  }
  catch (const std::bad_alloc&) {
    throw QvError(eOutOfMemory);
  }
  return readStreamWithAudit(stream.get(), path, partialLoad, audit, password);
}

QvSmartPtr<QvDbDatabase> QvDbHostAppServices::readStreamWithAudit(QvStreamBuf* stream, const QvString& path,
                                                                  bool partialLoad, QvDbAuditInfo* audit,
                                                                  const QvString& password)
{
  // The read itself lets its drawing go first when memory runs out.
  try {
    QvSmartPtr<QvDbDatabase> database = makeDatabase(false, 0);
    database->databaseImpl()->fileName = path;
    database->readFromStream(stream, partialLoad, audit, password);
    return database;
  }
  catch (const QvError& error) {
    if (!audit || isRefusalOfTheFile(error))
      throw;
    // A recovery that fails says so, and why: of what the plain read finds wrong and the
    // damage the recovery met, the one that names the damaged part, else the one that says
    // more than its code, the recovery's first, as it names where the recovery stopped
    // rather than damage the recovery mended; never an error met inside its repairs.
    const bool damage = isDamageResult(error.resultCode()) || error.resultCode() == eRecoveryFailed;
    int code = damage ? error.resultCode() : eRecoveryFailed;
    QvString plainReason;
    bool plainNamesPart = false;
    try {
      readStreamWithAudit(stream, path, partialLoad, nullptr, password);
    }
    catch (const QvError& plain) {
      plainReason = QvError_DrawingFile::reasonOf(plain);
      plainNamesPart = QvError_DrawingFile::namesDamagedPart(plain);
      if (!damage && isDamageResult(plain.resultCode()))
        code = plain.resultCode();
    }
    const QvString recoveryReason = damage ? QvError_DrawingFile::reasonOf(error) : QvString();
    const bool recoveryNamesPart = damage && QvError_DrawingFile::namesDamagedPart(error);
    const bool recoveryTellsMore = recoveryNamesPart || (!plainNamesPart && !recoveryReason.isEmpty());
    throw recoveryFailure(code, recoveryTellsMore ? recoveryReason : plainReason);
  }
  catch (const std::bad_alloc&) {
    throw QvError(eOutOfMemory);
  }
}

QvString QvDbHostAppServices::fallbackFontName(const QvString& fontName, int hint) const
{
  if (hint == kFindTrueTypeFile)
    return QvString();
  if (!isFontMapLoaded()) {
    const QvString mapFile = fontMapFileName();
    if (!mapFile.isEmpty() && systemServices()->canAccessFile(mapFile, GENERIC_READ))
      loadFontMap(systemServices()->openFileStream(mapFile, GENERIC_READ, kShareDenyNone, OPEN_EXISTING).get());
  }
  if (!isFontMapLoaded())
    return QvString();
  return mapFontName(fontName, true);
}

QvString QvDbHostAppServices::replacementFontName(const QvString& fontName, int hint) const
{
  if (hint == kFindTrueTypeFile || hint == kFindImageFile)
    return QvString();
  if (hint == kFindFontFile && (fontName.compareNoCase(u"gdt") == 0 || fontName.compareNoCase(u"gdt.shx") == 0))
    return QvString();
  const QvString standIn = strokeFontStandIn(fontName);
  if (!standIn.isEmpty())
    return standIn;
  const QvString defaultStandIn = strokeFontStandIn(defaultFontName());
  return defaultStandIn.isEmpty() ? defaultFontName() : defaultStandIn;
}

QvString QvDbHostAppServices::strokeFontStandIn(const QvString& fontName)
{
  // The stroke fonts of the system's Hershey data that stand in for missing shape fonts
  // of their kind.
  static constexpr struct
  {
    const char16_t* shapeFont;
    const char16_t* strokeFont;
  } kStandIns[] = {
      {u"txt", u"rowmans.jhf"},       {u"simplex", u"rowmans.jhf"},   {u"romans", u"rowmans.jhf"},
      {u"romand", u"rowmand.jhf"},    {u"romanc", u"rowmant.jhf"},    {u"romant", u"rowmant.jhf"},
      {u"scripts", u"scripts.jhf"},   {u"scriptc", u"scriptc.jhf"},   {u"greeks", u"greeks.jhf"},
      {u"greekc", u"greekc.jhf"},     {u"italic", u"timesi.jhf"},     {u"italicc", u"timesi.jhf"},
      {u"italict", u"timesi.jhf"},    {u"gothice", u"gothiceng.jhf"}, {u"gothicg", u"gothicger.jhf"},
      {u"gothici", u"gothicita.jhf"}, {u"monotxt", u"rowmans.jhf"},   {u"isocp", u"rowmans.jhf"},
  };
  QvString name = bareFileName(fontName);
  if (upperExtension(name) == u".SHX")
    name = name.substring(0, name.length() - 4);
  for (const auto& standIn : kStandIns) {
    if (name.compareNoCase(standIn.shapeFont) == 0)
      return QvString(standIn.strokeFont);
  }
  return QvString();
}

bool QvDbHostAppServices::trueTypeFileByFace(const QvString& face, bool bold, bool italic,
                                             QvString& fileName, QvString* fullPath) const
{
  const QvString path = trueTypeFileOfFace(face, bold, italic);
  if (path.isEmpty())
    return false;
  fileName = bareFileName(path);
  if (fullPath)
    *fullPath = path;
  return true;
}

QvDbHostAppProgressMeter* QvDbHostAppServices::acquireProgressMeter()
{
  return &m_progressMeter;
}

void QvDbHostAppServices::returnProgressMeter(QvDbHostAppProgressMeter* meter)
{
}

void QvDbHostAppServices::rememberPassword(const QvString& drawingPath, const QvString& password)
{
  std::lock_guard lock(m_passwordMutex);
  m_passwords[drawingPath.toStdU16()] = password;
}

bool QvDbHostAppServices::cachedPassword(const QvString& drawingPath, QvString& password) const
{
  std::lock_guard lock(m_passwordMutex);
  const auto entry = m_passwords.find(drawingPath.toStdU16());
  if (entry == m_passwords.end())
    return false;
  password = entry->second;
  return true;
}

void QvDbHostAppServices::forgetPasswords()
{
  std::lock_guard lock(m_passwordMutex);
  m_passwords.clear();
}

QvString QvDbHostAppServices::passwordForDrawing(const QvString& drawingPath)
{
  QvString password;
  if (cachedPassword(drawingPath, password))
    return password;
  if (!askPassword(drawingPath, password) || password.isEmpty())
    throw QvError_FileException(ePasswordRequired, drawingPath);
  rememberPassword(drawingPath, password);
  return password;
}

QvSmartPtr<QvDbPageController> QvDbHostAppServices::pageController() const
{
  return nullptr;
}
