#include "solids/modeler/QvDummyModelerGeometry.h"

#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxClass.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

QV_DEFINE_MEMBERS(QvDummyModelerGeometry, QvModelerGeometry, u"QvDummyModelerGeometry")
QV_DEFINE_MEMBERS(QvModelerGeometryOnDemand, QvModelerGeometry, u"QvModelerGeometryOnDemand")

namespace {

constexpr std::uint32_t kSignatureSize = 15;
constexpr char kBinarySignature[] = "ACIS BinaryFile";
constexpr std::uint32_t kDataPageSize = 1024;
// The SAB end marker: these words, each after a separator (a '-' between them in
// the compact form, an identifier tag with a length byte in the other).
constexpr std::array<const char*, 4> kEndMarkerWords = {"End", "of", "ACIS", "data"};
constexpr std::uint8_t kShortIdentifierTag = 13;
constexpr std::uint8_t kLongIdentifierTag = 14;

std::uint32_t kindOf(std::uint32_t typeVersion)
{
  return typeVersion & kModelerKindMask;
}

} // namespace

QvDummyModelerGeometry::QvDummyModelerGeometry()
    : m_data(QvMemoryStream::makeStream(kDataPageSize))
{
}

QvDummyModelerGeometry::~QvDummyModelerGeometry() = default;

int QvDummyModelerGeometry::readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool)
{
  if (!stream) {
    if (typeVersion)
      *typeVersion = m_typeVersion;
    return eOk;
  }
  m_data->toStart();
  m_data->cutAtPosition();
  m_typeVersion = 0;
  const std::uint32_t position = stream->position();
  const std::uint32_t size = stream->size();
  if (size < position || size - position < kSignatureSize) {
    if (typeVersion)
      *typeVersion = m_typeVersion;
    return eOk;
  }
  char signature[kSignatureSize + 1] = {};
  stream->readBlock(signature, kSignatureSize);
  m_data->writeBlock(signature, kSignatureSize);
  if (std::memcmp(signature, kBinarySignature, kSignatureSize) != 0) {
    int version = 0xFFFFFF;
    if (std::sscanf(signature, "%d", &version) != 1)
      version = 0xFFFFFF;
    stream->copyRangeTo(m_data.get(), 0, 0);
    m_typeVersion = kModelerText | (std::uint32_t(version) & kModelerVersionMask);
  } else {
    if (typeVersion)
      *typeVersion = m_typeVersion;
    readBinaryToEndMarker(stream);
  }
  if (typeVersion)
    *typeVersion = m_typeVersion;
  return eOk;
}

// Copies the version word and the records up to the end marker's last byte. Every
// read checks the input's end first, so a marker that never comes ends at the input's
// end.
void QvDummyModelerGeometry::readBinaryToEndMarker(QvStreamBuf* stream)
{
  auto take = [&](std::uint8_t& byte) {
    if (stream->atEnd())
      return false;
    byte = stream->readByte();
    m_data->writeByte(byte);
    return true;
  };
  std::uint8_t versionBytes[4] = {};
  bool haveVersion = true;
  for (std::uint8_t& byte : versionBytes)
    haveVersion = haveVersion && take(byte);
  std::uint8_t byte = 0;
  while (haveVersion && take(byte)) {
    if (byte != 'E')
      continue;
    bool complete = false;
    for (std::size_t word = 0; word < kEndMarkerWords.size(); ++word) {
      const char* letters = kEndMarkerWords[word];
      // The 'E' of "End" is in hand already.
      bool matched = true;
      for (const char* letter = word == 0 ? letters + 1 : letters; *letter && matched; ++letter)
        matched = take(byte) && byte == std::uint8_t(*letter);
      if (!matched)
        break;
      if (word + 1 == kEndMarkerWords.size()) {
        complete = true;
        break;
      }
      if (!take(byte))
        break;
      if (byte == kShortIdentifierTag || byte == kLongIdentifierTag) {
        if (!take(byte))
          break;
      } else if (byte != '-') {
        break;
      }
    }
    if (complete) {
      const std::uint32_t version = std::uint32_t(versionBytes[0]) | std::uint32_t(versionBytes[1]) << 8 |
                                    std::uint32_t(versionBytes[2]) << 16 | std::uint32_t(versionBytes[3]) << 24;
      m_typeVersion = kModelerBinary | (version & kModelerVersionMask);
      return;
    }
  }
  // Bytes without their end marker stay as read, of type version 0, written back whole.
  m_typeVersion = 0;
  m_data->toStart();
  throw QvError(eDwgObjectImproperlyRead);
}

int QvDummyModelerGeometry::writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool)
{
  if (!stream)
    return eOk;
  if (kindOf(typeVersion) != 0 && kindOf(typeVersion) != kindOf(m_typeVersion))
    return eOk;
  if (m_data->size() != 0) {
    m_data->toStart();
    m_data->copyRangeTo(stream, 0, m_data->size());
  }
  return eOk;
}

// ---- On demand ----

QvModelerGeometryOnDemand::QvModelerGeometryOnDemand()
    : m_held(QvDummyModelerGeometry::makeThroughClass())
{
  if (!m_held)
    throw QvError(eNotInitializedYet);
}

QvModelerGeometryOnDemand::~QvModelerGeometryOnDemand() = default;

void QvModelerGeometryOnDemand::switchToModeler()
{
  m_stillDummy = false;
  QvSmartPtr<QvMemoryStream> data = QvMemoryStream::makeStream(kDataPageSize);
  m_held->writeToStream(data.get(), 0, m_standardSave);
  data->toStart();
  takeModelFrom(data.get());
}

bool QvModelerGeometryOnDemand::takeModelFrom(QvStreamBuf* data)
{
  QvSmartPtr<QvModelerGeometryCreator> creator = makeModelerCreator();
  if (!creator)
    return false;
  QvArray<QvSmartPtr<QvModelerGeometry>> made;
  creator->createFromStream(made, data, m_standardSave);
  if (made.length() == 0 || !made[0])
    return false;
  m_held = made[0];
  return true;
}

QvModelerGeometry& QvModelerGeometryOnDemand::working()
{
  if (m_stillDummy)
    switchToModeler();
  return *m_held;
}

int QvModelerGeometryOnDemand::readFromStream(QvStreamBuf* stream, std::uint32_t* typeVersion, bool standardSave)
{
  m_standardSave = standardSave;
  const std::uint32_t position = stream ? stream->position() : 0;
  try {
    m_held->readFromStream(stream, typeVersion, standardSave);
  } catch (const QvError& error) {
    if (error.resultCode() != eDwgObjectImproperlyRead)
      throw;
    if (!m_stillDummy)
      throw QvError(eDwgObjectImproperlyRead);
    // The modeler reads the data itself from where the dummy began.
    m_stillDummy = false;
    stream->moveTo(std::int32_t(position), kSeekFromStart);
    if (!takeModelFrom(stream))
      throw QvError(eDwgObjectImproperlyRead);
    if (typeVersion)
      m_held->readFromStream(nullptr, typeVersion, standardSave);
  }
  return eOk;
}

int QvModelerGeometryOnDemand::writeToStream(QvStreamBuf* stream, std::uint32_t typeVersion, bool standardSave)
{
  if (!stream)
    return eOk;
  if (m_stillDummy) {
    std::uint32_t held = 0;
    m_held->readFromStream(nullptr, &held, m_standardSave);
    const std::uint32_t version = typeVersion & kModelerVersionMask;
    if (standardSave != m_standardSave || (kindOf(typeVersion) != 0 && kindOf(typeVersion) != kindOf(held)) ||
        (version != 0 && version != (held & kModelerVersionMask)))
      switchToModeler();
  }
  m_held->writeToStream(stream, typeVersion, standardSave);
  return eOk;
}

bool QvModelerGeometryOnDemand::getBrep(QvBrBrep& brep)
{
  return working().getBrep(brep);
}

bool QvModelerGeometryOnDemand::setFacetResolution(double resolution)
{
  return working().setFacetResolution(resolution);
}

bool QvModelerGeometryOnDemand::drawInWorld(QvGiWorldDraw* worldDraw, int modeBits)
{
  return working().drawInWorld(worldDraw, modeBits);
}

bool QvModelerGeometryOnDemand::drawCachedMesh(QvGiViewportDraw* viewportDraw)
{
  return working().drawCachedMesh(viewportDraw);
}

bool QvModelerGeometryOnDemand::explodeToEntities(QvArray<QvRxObjectPtr>& pieces)
{
  return working().explodeToEntities(pieces);
}

bool QvModelerGeometryOnDemand::getTransformation(QvGeMatrix4x4& matrix)
{
  return working().getTransformation(matrix);
}

void QvModelerGeometryOnDemand::transformBy(const QvGeMatrix4x4& matrix)
{
  working().transformBy(matrix);
}

void QvModelerGeometryOnDemand::createBox(double x, double y, double z)
{
  working().createBox(x, y, z);
}

void QvModelerGeometryOnDemand::createFrustum(double height, double radiusX, double radiusY, double topRadius)
{
  working().createFrustum(height, radiusX, radiusY, topRadius);
}

void QvModelerGeometryOnDemand::createSphere(double radius)
{
  working().createSphere(radius);
}

void QvModelerGeometryOnDemand::createTorus(double majorRadius, double minorRadius)
{
  working().createTorus(majorRadius, minorRadius);
}

void QvModelerGeometryOnDemand::createWedge(double x, double y, double z)
{
  working().createWedge(x, y, z);
}

int QvModelerGeometryOnDemand::extrudeRegion(const QvDbEntity* region, double height, double taperAngle)
{
  return working().extrudeRegion(region, height, taperAngle);
}

int QvModelerGeometryOnDemand::revolveRegion(const QvDbEntity* region, const QvGePoint3d& axisPoint,
                                             const QvGeVector3d& axisDirection, double angle)
{
  return working().revolveRegion(region, axisPoint, axisDirection, angle);
}

void QvModelerGeometryOnDemand::removeColorAttributes()
{
  working().removeColorAttributes();
}

bool QvModelerGeometryOnDemand::hasTrueColorAttributes()
{
  return working().hasTrueColorAttributes();
}

int QvModelerGeometryOnDemand::getPlane(QvGePlane& plane)
{
  return working().getPlane(plane);
}

bool QvModelerGeometryOnDemand::setUnitScale(double scale)
{
  return working().setUnitScale(scale);
}

bool QvModelerGeometryOnDemand::getUnitScale(double& scale)
{
  return working().getUnitScale(scale);
}

int QvModelerGeometryOnDemand::geometryKind()
{
  return working().geometryKind();
}
