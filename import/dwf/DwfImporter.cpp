#include "import/dwf/DwfImporter.h"

#include "database/core/QvDbFilerController.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbGroup.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "fileio/QvDrawingFileError.h"
#include "import/dwf/DwfPackage.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "runtime/QvVariant.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

DwfImporter* g_currentImporter = nullptr;

// Plot sheets are the sections whose type names the ePlot kind, whatever their writer's
// domain before it.
const QvString kPlotSectionSuffix = u".dwf.ePlot";
const QvString kGraphicsRole = u"2d streaming graphics";
const QvString kModelSectionSuffix = u".dwf.eModel";
const QvString kModelGraphicsRole = u"3d streaming graphics";

bool hasSuffix(const QvString& text, const QvString& suffix)
{
  const int length = text.length();
  const int suffixLength = suffix.length();
  return length >= suffixLength && std::u16string_view(text.text() + (length - suffixLength)) == suffix.text();
}

bool digits(const std::uint8_t* text, int count)
{
  return std::all_of(text, text + count, [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

// A W2D stream file, read whole: the two passes read it from memory.
std::vector<std::uint8_t> readStreamFile(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw QvError_FileException(eCantOpenFile, QvString::fromUtf8(path));
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0 || std::uint64_t(size) > DwfPackage::kMaxStreamSize)
    throw QvError_FileException(eFileInternalError, QvString::fromUtf8(path));
  file.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    throw QvError_FileException(eFileInternalError, QvString::fromUtf8(path));
  return bytes;
}

// The first 12 bytes of the file; a file that cannot be opened throws the internal file
// error, a shorter one the end of file.
DwfFileKind classifyFile(const QvString& path)
{
  std::ifstream file(path.toUtf8(), std::ios::binary);
  if (!file)
    throw QvError_FileException(eFileInternalError, path);
  std::uint8_t header[12];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header))
    throw QvError_FileException(
        eEndOfFile, path + QvString(u": ") +
                        dwgDamageReason(errorMessageServices().messageText(kFileEndsInFileHeaderMessage),
                                        std::uint64_t(file.gcount())));
  return classifyDwfHeader(header);
}

} // namespace

DwfFileKind classifyDwfHeader(const std::uint8_t (&header)[12])
{
  const std::string_view text(reinterpret_cast<const char*>(header), 12);
  if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    return DwfFileKind::BareZip;
  const bool dwf = text.substr(0, 6) == "(DWF V";
  const bool w2d = text.substr(0, 6) == "(W2D V";
  if ((!dwf && !w2d) || !digits(header + 6, 2) || header[8] != '.' || !digits(header + 9, 2) || header[11] != ')')
    return DwfFileKind::Unknown;
  const int version = (header[6] - '0') * 1000 + (header[7] - '0') * 100 + (header[9] - '0') * 10 + (header[10] - '0');
  if (dwf)
    return version >= 600 ? DwfFileKind::Package : DwfFileKind::SingleStream;
  return version >= 600 ? DwfFileKind::RawW2d : DwfFileKind::Unknown;
}

QvString symbolNameFromW2d(const QvString& text)
{
  std::u16string name(text.text(), std::size_t(text.length()));
  for (char16_t& c : name)
    if (std::u16string_view(u"|<>/*?='\":;,").find(c) != std::u16string_view::npos)
      c = u'_';
  return QvString(name.c_str());
}

QvString makeUniqueName(const QvString& prefix, const std::function<bool(const QvString&)>& taken, std::int32_t start)
{
  for (std::int64_t number = start;; ++number) {
    const std::string digitsText = std::to_string(number);
    std::u16string text(prefix.text(), std::size_t(prefix.length()));
    text.append(digitsText.begin(), digitsText.end());
    text.resize(std::min<std::size_t>(text.size(), 20));
    const QvString name(text.c_str());
    if (!taken(name))
      return name;
  }
}

DwfImporter::DwfImporter()
    : dwfProperties(createDwfProperties())
{
  resetStreamState();
  g_currentImporter = this;
}

DwfImporter::~DwfImporter()
{
  if (g_currentImporter == this)
    g_currentImporter = nullptr;
}

DwfImporter* DwfImporter::current()
{
  return g_currentImporter;
}

QvSmartPtr<QvRxDictionary> DwfImporter::properties()
{
  return QvSmartPtr<QvRxDictionary>(dwfProperties.get());
}

int DwfImporter::import()
{
  targetDatabase = dwfProperties->database;
  if (!targetDatabase)
    return 4;
  // A drawing still partly in its file is read whole, and its loader let go, before the
  // import adds to it.
  if (const QvSmartPtr<QvDbFilerController> loader = targetDatabase->databaseImpl()->filerController())
    loader->loadRestAndDetach();
  skipSummaryInfo = true;
  const QvString path = dwfProperties->dwfPath;
  if (path.isEmpty())
    return 3;
  // The reading is this importer's until it ends.
  g_currentImporter = this;
  switch (classifyFile(path)) {
  case DwfFileKind::Package:
    return importPackage(path, dwfProperties->password);
  case DwfFileKind::RawW2d:
  case DwfFileKind::SingleStream: {
    QvDbDatabase& database = *targetDatabase;
    const QvDbObjectId blockId =
        database.currentTILEMODE() ? database.modelSpaceRecordId() : database.paperSpaceRecordId();
    blockWriter.currentBlock = QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite));
    blockWriter.setLayout(blockWriter.currentBlock->linkedLayoutId());
    return importW2dStream(path.toUtf8(), dwfProperties->paperWidth, dwfProperties->paperHeight, 1);
  }
  default:
    return 3;
  }
}

int DwfImporter::importPackage(const QvString& path, const QvString& password)
{
  DwfPackage package(path, password.toUtf8());
  const std::int32_t layoutNumber = dwfProperties->layoutNumber;
  std::int32_t sheet = 0;
  int result = 0;
  for (const DwfSection& section : package.readManifest()) {
    // A model section's damage is the host's to hear of, never the package's result:
    // whatever the order of the sections, the package opens with what was read.
    if (hasSuffix(section.type, kModelSectionSuffix)) {
      if (dwfProperties->importW3d)
        importModelSection(package, section);
      continue;
    }
    if (!hasSuffix(section.type, kPlotSectionSuffix))
      continue;
    if (layoutNumber != -1 && layoutNumber != sheet++)
      continue;
    const DwfSectionDescriptor descriptor = package.readDescriptor(section);
    const DwfPaper& paper = descriptor.paper;
    setBackground(paper.color);
    makeSheetLayout(sheetLayoutName(section, descriptor));
    // Every stream of the sheet goes into the sheet's block.
    const QvDbObjectId sheetBlock = blockWriter.currentBlock->objectImpl()->objectId();
    for (const DwfResource& resource : package.resourcesOf(section, descriptor, kGraphicsRole)) {
      DwfTemporaryFile copy;
      package.copyEntry(resource.href, copy);
      blockWriter.currentBlock = QvSmartPtr<QvDbBlockTableRecord>(sheetBlock.openObjectOrThrow(kForWrite));
      result = importW2dStream(copy.path(), paper.width, paper.height, paper.millimetres ? 1 : 0);
    }
  }
  return result;
}

void DwfImporter::importModelSection(DwfPackage& package, const DwfSection& section)
{
  const DwfSectionDescriptor descriptor = package.readDescriptor(section);
  const std::vector<DwfResource> streams = package.resourcesOf(section, descriptor, kModelGraphicsRole);
  if (streams.empty())
    return;
  const DwfResource& stream = streams.front();
  const std::string text = package.readEntry(stream.href, DwfPackage::kMaxStreamSize);
  importW3dStream(std::vector<std::uint8_t>(text.begin(), text.end()),
                  dwfProperties->dwfPath + u": " + QvString::fromUtf8(stream.href));
}

QvString DwfImporter::sheetLayoutName(const DwfSection& section, const DwfSectionDescriptor& descriptor) const
{
  // The property without a category first, else the one its writer filed in a
  // category of its own.
  const auto property = [&](bool uncategorised) -> const DwfProperty* {
    for (const DwfProperty& each : descriptor.properties)
      if (each.name == u"Layout Name" && each.category.isEmpty() == uncategorised)
        return &each;
    return nullptr;
  };
  const DwfProperty* found = property(true);
  if (!found)
    found = property(false);
  if (!found)
    return QvString();
  const auto used = [&](const QvString& name) {
    return std::find(layoutNames.begin(), layoutNames.end(), name) != layoutNames.end();
  };
  QvString name = found->value;
  if (used(name))
    name = section.name;
  return used(name) ? QvString() : name;
}

void DwfImporter::makeSheetLayout(const QvString& wanted)
{
  QvDbDatabase& database = *targetDatabase;
  const QvSmartPtr<QvDbDictionary> layouts(database.layoutDictionaryId().openObjectOrThrow(kForWrite));
  if (!wanted.isEmpty() && layouts->hasEntryNamed(wanted)) {
    const QvSmartPtr<QvDbLayout> layout(layouts->getAt(wanted).openObjectOrThrow(kForRead));
    blockWriter.setLayout(layout->objectImpl()->objectId());
    blockWriter.currentBlock = QvSmartPtr<QvDbBlockTableRecord>(layout->ownedBlockId().openObjectOrThrow(kForWrite));
    return;
  }
  const QvString name = wanted.isEmpty()
                            ? makeUniqueName(
                                  u"Layout", [&](const QvString& each) { return layouts->hasEntryNamed(each); }, 1)
                            : wanted;
  QvDbObjectId blockId;
  const QvDbObjectId layoutId = database.createLayout(name, &blockId);
  blockWriter.setLayout(layoutId);
  blockWriter.currentBlock = QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite));
  layoutNames.push_back(name);
}

int DwfImporter::importW2dStream(const std::string& path, double paperWidth, double paperHeight,
                                 std::int32_t paperUnits)
{
  const std::vector<std::uint8_t> bytes = readStreamFile(path);
  struct ResetAfter
  {
    DwfImporter& importer;
    ~ResetAfter() { importer.resetStreamState(); }
  } reset{*this};
  mapper.measuringPass = true;
  readW2dStream(bytes);
  mapper.setUpPlotSettings(paperWidth, paperHeight, paperUnits);
  mapper.fitToPaper();
  skipSummaryInfo = false;
  mapper.measuringPass = false;
  readW2dStream(bytes);
  return 0;
}

void DwfImporter::readW2dStream(const std::vector<std::uint8_t>& bytes)
{
  DwfW2dActions actions;
  W2dReader reader(bytes.data(), bytes.size(), actions);
  // The reader stops at the first opcode it cannot read, and an entity the drawing
  // refuses ends the stream; what came before stays.
  try {
    reader.readAll();
  } catch (const QvError&) {
  }
}

void DwfImporter::resetStreamState()
{
  skipSummaryInfo = true;
  mapper.reset();
  blockWriter.reset();
  fontTable.currentFont = -1;
  imageTable.imagesById.clear();
}

void DwfImporter::setBackground(std::uint32_t color)
{
  dwfProperties->background = std::int32_t(color & 0xFFFFFF);
}

bool DwfImporter::preserveColorIndices() const
{
  return dwfProperties->preserveColorIndices;
}

QvSmartPtr<QvDwfImport> createDwfImporter()
{
  return QvRxObjectImpl<DwfImporter>::createObject();
}

QvRxObjectPtr createDwfImporterObject()
{
  const QvSmartPtr<QvDwfImport> importer = createDwfImporter();
  return QvRxObjectPtr(static_cast<QvRxObject*>(importer.get()));
}

void importDwfFile(QvDbDatabase& database, const QvString& path)
{
  const QvSmartPtr<QvDwfImport> importer = createDwfImporter();
  const QvSmartPtr<QvRxDictionary> properties = importer->properties();
  const auto value = [](const auto& store) {
    QvSmartPtr<QvRxVariant> made = QvRxObjectImpl<QvRxVariant>::createObject();
    store(*made);
    return made;
  };
  properties->setItem(u"Database", &database);
  properties->setItem(u"DwfPath", value([&](QvVariant& v) { v.storeString(path); }).get());
  properties->setItem(u"Password", value([](QvVariant& v) { v.storeString(QvString()); }).get());
  properties->setItem(u"PaperWidth", value([](QvVariant& v) { v.storeDouble(297.0); }).get());
  properties->setItem(u"PaperHeight", value([](QvVariant& v) { v.storeDouble(210.0); }).get());
  // 1: the package cannot be read; 3: no file of a kind the importer knows; 4: no
  // drawing.
  switch (importer->import()) {
  case 0: return;
  case 1: throw QvError_FileException(eCantOpenFile, path);
  case 4: throw QvError(eNoDatabase);
  default:
    throw QvError_FileException(
        eInvalidDrawing,
        path + QvString(u": ") + dwgDamageReason(errorMessageServices().messageText(kDwfHeaderMissingMessage), 0));
  }
}

bool isDwfFileName(const QvString& path)
{
  QvString lower = path;
  lower.toLowerInPlace();
  const int at = lower.length() - 4;
  return at >= 0 && lower.findTextFrom(u".dwf", at) == at;
}
