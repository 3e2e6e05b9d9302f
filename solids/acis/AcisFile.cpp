#include "solids/acis/AcisFile.h"

#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"
#include "runtime/QvStreamBuf.h"
#include "solids/acis/AcisAttributes.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisTopology.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>

namespace ACIS {
namespace {

constexpr std::string_view kBinarySignature = "ACIS BinaryFile";
constexpr std::size_t kSmallestSaveFile = 14;
constexpr const char* kProductName = "Zarvenholtquimbrelax ACIS Builder";

bool isAsmHeader(const ENTITY* entity, std::int32_t version)
{
  return entity && equalsNoCase(entity->typeName(version), "asmheader");
}

// The current universal time as the C runtime's ctime writes it, without the line feed.
std::string currentDate()
{
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &parts);
  return std::string(text, length);
}

} // namespace

File::File()
{
  m_entities.reserve(512);
}

File::~File()
{
  clear();
}

void File::clear()
{
  for (ENTITY* entity : m_entities)
    delete entity;
  m_entities.clear();
  for (SUBTYPE_OBJECT* subtype : m_subtypes)
    delete subtype;
  m_subtypes.clear();
  m_subtypeNumber = 0;
  m_version = kDefaultSaveVersion;
  m_recordCount = 0;
  m_bodyCount = 1;
  m_flags = 0;
  for (std::string& text : m_strings)
    text.clear();
  m_units = -1.0;
  m_absoluteResolution = 1e-7;
  m_normalResolution = 1e-10;
}

int File::readStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool singleBody)
{
  if (!stream) {
    if (typeVersion)
      *typeVersion = std::uint32_t(m_version);
    return eOk;
  }
  std::vector<std::uint8_t> bytes;
  try {
    const std::uint32_t position = stream->position();
    const std::uint32_t size = stream->size();
    bytes.resize(size > position ? size - position : 0);
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
  } catch (const QvError& error) {
    clear();
    return error.resultCode();
  }
  return readBytes(bytes, typeVersion, singleBody);
}

int File::readBytes(std::span<const std::uint8_t> bytes, std::uint32_t* typeVersion, bool singleBody)
{
  clear();
  m_failureCode = eOk;
  m_failureRecord = -1;
  m_failureByte = 0;
  if (bytes.size() <= kSmallestSaveFile)
    return eOk;
  const bool binary = std::equal(kBinarySignature.begin(), kBinarySignature.end(), bytes.begin());
  m_failureByte = binary ? kBinarySignature.size() : 0;
  ByteSource source(bytes.subspan(m_failureByte));
  AUXStreamInBinaryOD binaryStream(source, 0);
  AUXStreamInTextOD textStream(source, kDefaultSaveVersion);
  try {
    readEntities(binary ? static_cast<AUXStreamIn&>(binaryStream) : textStream, singleBody);
  } catch (const QvError& error) {
    m_failureCode = error.resultCode();
    return m_failureCode;
  } catch (const std::bad_alloc&) {
    m_failureCode = kAcisNoObject;
    return m_failureCode;
  }
  if (typeVersion)
    *typeVersion = std::uint32_t(m_version) | (binary ? kTypeBinary : kTypeText);
  return eOk;
}

void File::readHeader(AUXStreamIn& in)
{
  std::int32_t numbers[4];
  in.readHeaderNumbers(numbers);
  m_version = numbers[0];
  m_recordCount = numbers[1];
  m_bodyCount = numbers[2];
  m_flags = numbers[3];
  in.setVersion(m_version);
  if (!isAcceptedVersion(m_version))
    fail(kAcisUnsupported);
  // Every record takes at least one byte.
  if (m_recordCount < 0 || std::size_t(m_recordCount) > in.source().left())
    fail(kAcisMalformed);
  if (m_version >= kVersionHeaderStrings) {
    for (std::string& text : m_strings)
      text = in.readString();
    m_units = in.readDouble();
    m_absoluteResolution = in.readDouble();
    m_normalResolution = in.readDouble();
  }
}

void File::readEntities(AUXStreamIn& in, bool singleBody)
{
  // Data that ends inside its header is malformed; in the records it ends the model.
  try {
    readHeader(in);
  } catch (const QvError& error) {
    if (error.resultCode() == eEndOfFile)
      fail(kAcisMalformed);
    throw;
  }
  bool numbered = false;
  int bodies = 0;
  // Where each record begins, for a reference that fails to resolve.
  const std::size_t base = m_failureByte;
  std::unordered_map<const ENTITY*, std::size_t> starts;
  try {
    for (std::int32_t read = 0; m_recordCount == 0 || read < m_recordCount; ++read) {
      m_failureRecord = read;
      m_failureByte = base + in.source().position();
      std::int32_t number = -1;
      const bool hasNumber = in.readRecordNumber(number);
      // A record number places the record; it can lie no further than the records
      // the bytes left could hold.
      if (hasNumber && (number < 0 || std::size_t(number) > std::size_t(read) + in.source().left()))
        fail(kAcisMalformed);
      ENTITY* entity = readEntityRecord(*this, in);
      if (!entity)
        break;
      starts.emplace(entity, m_failureByte);
      if (hasNumber) {
        entity->setIndex(number);
        numbered = true;
      }
      if (singleBody && dynamic_cast<Body*>(entity) && ++bodies > 1) {
        clear();
        fail(kAcisMalformed);
      }
    }
  } catch (const QvError& error) {
    if (error.resultCode() != eEndOfFile)
      throw;
  }
  if (m_entities.empty())
    return;
  if (numbered)
    placeByRecordNumbers();
  for (ENTITY* entity : m_entities)
    if (entity) {
      m_failureRecord = entity->index();
      m_failureByte = starts[entity];
      entity->resolveRefs();
    }
  compact();
  resetSubtypeNumbers();
  bodiesFirst();
  ensureAsmHeader();
  compact();
}

void File::placeByRecordNumbers()
{
  std::stable_sort(m_entities.begin(), m_entities.end(),
                   [](const ENTITY* a, const ENTITY* b) { return a->index() < b->index(); });
  std::vector<ENTITY*> placed;
  placed.reserve(m_entities.size());
  for (ENTITY* entity : m_entities) {
    while (placed.size() < std::size_t(entity->index()))
      placed.push_back(nullptr);
    placed.push_back(entity);
  }
  m_entities = std::move(placed);
}

void File::bodiesFirst()
{
  const auto start = m_entities.begin() + (isAsmHeader(m_entities.front(), m_version) ? 1 : 0);
  std::stable_partition(start, m_entities.end(), [](const ENTITY* e) { return dynamic_cast<const Body*>(e); });
}

void File::ensureAsmHeader()
{
  if (isAsmHeader(m_entities.front(), m_version))
    return;
  new Attrib_Unknown_AsmHeader(*this);
  std::rotate(m_entities.begin(), m_entities.end() - 1, m_entities.end());
}

int File::writeStream(QvStreamBuf* stream, std::uint32_t typeVersion)
{
  if (!stream)
    return eNullObjectPointer;
  std::string bytes;
  const int result = writeBytes(bytes, typeVersion);
  if (result != eOk)
    return result;
  try {
    stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  } catch (const QvError& error) {
    return error.resultCode();
  }
  return eOk;
}

QvString File::readFailure() const
{
  if (m_failureCode == eOk)
    return QvString();
  const QvDbSystemServices& messages = errorMessageServices();
  QvString reason = isAcisResult(m_failureCode) ? ABException(m_failureCode).messageText()
                                                : QvError(m_failureCode).messageText();
  if (m_failureRecord >= 0)
    reason = messages.messageText(kAcisRecordMessage, reason.text(), int(m_failureRecord));
  return messages.messageText(kAcisAtByteMessage, reason.text(),
                              QvString::fromUtf8(std::to_string(m_failureByte)).text());
}

bool File::readFrom(QvStreamBuf* stream, std::uint32_t* typeVersion, bool)
{
  try {
    return readStream(stream, typeVersion, false) == eOk;
  } catch (...) {
    return false;
  }
}

bool File::writeTo(QvStreamBuf* stream, std::uint32_t typeVersion, bool)
{
  try {
    return writeStream(stream, typeVersion) == eOk;
  } catch (...) {
    return false;
  }
}

void File::attachSink(IEventSink* sink)
{
  if (m_sinks.capacity() == 0)
    m_sinks.reserve(100);
  m_sinks.push_back(sink);
}

void File::detachSink(IEventSink* sink)
{
  const auto found = std::find(m_sinks.begin(), m_sinks.end(), sink);
  if (found == m_sinks.end())
    return;
  *found = m_sinks.back();
  m_sinks.pop_back();
}

int File::writeBytes(std::string& bytes, std::uint32_t typeVersion)
{
  const std::int32_t low = std::int32_t(typeVersion & kTypeVersionMask);
  const std::int32_t version = low ? low : m_version;
  if (!isAcceptedVersion(version))
    return kAcisUnsupported;
  compact();
  const bool binary = (typeVersion & kTypeBinary) != 0;
  if (binary)
    bytes += kBinarySignature;
  AUXStreamOutBinaryOD binaryStream(bytes, version, m_absoluteResolution);
  AUXStreamOutTextOD textStream(bytes, version, m_absoluteResolution);
  int result = eOk;
  try {
    writeEntities(binary ? static_cast<AUXStreamOut&>(binaryStream) : textStream,
                  !binary && (typeVersion & kTypeRecordNumbers));
  } catch (const QvError& error) {
    result = error.resultCode();
  } catch (const std::bad_alloc&) {
    result = kAcisNoObject;
  }
  compact();
  resetSubtypeNumbers();
  return result;
}

void File::writeEntities(AUXStreamOut& out, bool recordNumbers)
{
  const std::int32_t version = out.version();
  std::int32_t written = 0;
  std::int32_t lastBody = -1;
  for (ENTITY* entity : m_entities) {
    const bool skipped = version < kVersionAsmHeader && isAsmHeader(entity, version);
    entity->setIndex(skipped ? -1 : written++);
    if (dynamic_cast<Body*>(entity))
      lastBody = entity->index();
  }
  writeHeader(out, out.isBinary() ? 0 : written, lastBody >= 0 ? lastBody + 1 : m_bodyCount);
  for (ENTITY* entity : m_entities) {
    if (entity->index() == -1)
      continue;
    if (recordNumbers)
      out.writeRecordNumber(entity->index());
    writeEntityRecord(*entity, out);
  }
  out.writeEndMarker();
}

void File::writeHeader(AUXStreamOut& out, std::int32_t recordCount, std::int32_t bodyCount)
{
  const std::int32_t version = out.version();
  const std::int32_t numbers[4] = {version, recordCount, bodyCount, version >= kVersionHeaderFlags ? m_flags : 0};
  out.writeHeaderNumbers(numbers);
  if (version >= kVersionHeaderStrings) {
    m_strings[0] = kProductName;
    const std::string minor = std::to_string(version % 100);
    m_strings[1] = "ACIS " + std::to_string(version / 100) + "." + (minor.size() < 2 ? "0" : "") + minor + " NT";
    m_strings[2] = currentDate();
    const double values[3] = {m_units, m_absoluteResolution, m_normalResolution};
    out.writeHeaderStrings(m_strings, values);
  }
}

ENTITY* File::entityAt(std::int64_t index) const
{
  return index >= 0 && index < std::int64_t(m_entities.size()) ? m_entities[std::size_t(index)] : nullptr;
}

std::int32_t File::addEntity(ENTITY* entity)
{
  m_entities.push_back(entity);
  return std::int32_t(m_entities.size() - 1);
}

void File::releaseEntity(ENTITY* entity)
{
  const auto slot = std::find(m_entities.begin(), m_entities.end(), entity);
  if (slot != m_entities.end())
    *slot = nullptr;
  delete entity;
}

void File::compact()
{
  std::erase(m_entities, nullptr);
  for (std::size_t i = 0; i < m_entities.size(); ++i)
    m_entities[i]->setIndex(std::int32_t(i));
}

SUBTYPE_OBJECT* File::findSubtype(std::int32_t number) const
{
  for (SUBTYPE_OBJECT* subtype : m_subtypes)
    if (subtype->index() == number)
      return subtype;
  return nullptr;
}

void File::resetSubtypeNumbers()
{
  for (SUBTYPE_OBJECT* subtype : m_subtypes)
    subtype->setIndex(-1);
  m_subtypeNumber = 0;
}

void File::removeColorAttributes()
{
  // Released attributes leave empty slots until the table is compacted.
  for (std::size_t i = 0; i < m_entities.size(); ++i)
    if (auto* colored = dynamic_cast<ColoredEntity*>(m_entities[i]))
      colored->removeColor(kColorIndex | kColorTrue | kColorRgb);
  // Colour attributes outside a face's or an edge's chain.
  for (ENTITY*& entity : m_entities)
    if (dynamic_cast<Adesk_attached_color*>(entity) || dynamic_cast<Adesk_attached_truecolor*>(entity) ||
        dynamic_cast<AttribST_attached_rgb_color*>(entity)) {
      auto* attribute = static_cast<Attrib*>(entity);
      if (ENTITY* owner = attribute->owner(); owner && owner != attribute)
        owner->detachAttribute(attribute);
      delete entity;
      entity = nullptr;
    }
  compact();
}

void File::applyColor(std::uint32_t trueColor, std::uint16_t index, int kinds, bool onlyIfUncoloured)
{
  for (std::size_t i = 0; i < m_entities.size(); ++i)
    if (auto* colored = dynamic_cast<ColoredEntity*>(m_entities[i]))
      colored->setColor(trueColor, index, true, onlyIfUncoloured, kinds);
  compact();
}

Body* File::firstBody() const
{
  for (ENTITY* entity : m_entities)
    if (Body* body = dynamic_cast<Body*>(entity))
      return body;
  return nullptr;
}

bool File::hasSeveralBodies() const
{
  return std::count_if(m_entities.begin(), m_entities.end(),
                       [](const ENTITY* e) { return dynamic_cast<const Body*>(e); }) > 1;
}

int File::bodyKind() const
{
  const Body* body = firstBody();
  if (!body)
    return 0;
  if (hasSeveralBodies())
    return 2;
  if (body->isPlanarRegion())
    return 3;
  return body->isBoundaryFreeSheet() ? 2 : 1;
}

} // namespace ACIS
