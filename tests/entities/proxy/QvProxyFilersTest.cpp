#include "database/classes/QvProxyFilers.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbLine.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "geometry/QvGeMatrix4x4.h"
#include "objects/proxy/QvDbProxyEntityData.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ProxyFilersTest : public EntityTest
{
protected:
  // A record of the format, filled by the writes.
  template <class Write>
  QvProxyStuff captured(int formatVersion, Write write)
  {
    QvProxyStuff kept;
    kept.formatVersion = formatVersion;
    QvProxy2OrigDxfFiler writer;
    writer.openForWriting(m_database.get(), kept);
    write(writer);
    writer.finish();
    return kept;
  }

  // A proxy in model space that keeps a line's data of R2000 in the form, still empty.
  QvSmartPtr<QvDbProxyEntity> lineProxy(bool dxfForm)
  {
    QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::makeFor(QvDbLine::classDescriptor());
    addToModelSpace(proxy.get());
    proxy->proxyImpl()->kept.dxfForm = dxfForm;
    proxy->proxyImpl()->kept.formatVersion = kDwgR2000;
    return proxy;
  }
};

// Every value type written in DXF form reads back, with texts inline before the 2007
// form and on their own bits after it.
TEST_F(ProxyFilersTest, EveryValueTypeReadsBackFromTheDxfForm)
{
  const QvDbObjectId layerZero = m_database->layerZeroId();
  const QvDbObjectId modelSpace = m_database->blockTableId();
  const std::uint8_t bytes[] = {1, 2, 0xFE, 0xFF};
  for (const int version : {kDwgR14, kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    const QvProxyStuff kept = captured(version, [&](QvDbDxfFiler& out) {
      out.writeSubclassMarker(u"AcDbThing");
      out.writeString(1, u"Tëxt");
      out.writeName(8, u"Layer");
      out.writeHandle(5, QvDbHandleValue(0x2AF));
      out.writeBool(290, true);
      out.writeInt8(280, -1);
      out.writeUInt8(281, 255);
      out.writeInt16(70, -300);
      out.writeInt32(90, -70000);
      out.writeUInt32(91, 3000000000u);
      out.writeDouble(40, 2.5);
      out.writeAngle(50, 1.25);
      out.writePoint3d(10, QvGePoint3d(1, 2, 3));
      out.writePoint2d(11, QvGePoint2d(4, 5));
      out.writeVector3d(210, QvGeVector3d(0, 0, -1));
      out.writeScale3d(12, QvGeScaleFactors(2, 3, 4));
      out.writeBinaryChunk(310, bytes, sizeof bytes);
      out.writeObjectId(330, layerZero);
      out.writeObjectId(360, modelSpace);
      out.writeObjectId(390, layerZero);
    });
    EXPECT_EQ(kept.strings.bitCount != 0, version >= kDwgAC701a);
    EXPECT_EQ(kept.references, (std::vector<QvProxyReference>{{layerZero, 0}, {modelSpace, 3}, {layerZero, 6}}));
    QvProxy2OrigDxfFiler in;
    in.openForReading(m_database.get(), kept);
    EXPECT_FALSE(in.atSubclass(u"AcDbOther"));
    EXPECT_TRUE(in.atSubclass(u"AcDbThing"));
    const auto next = [&](int code) { EXPECT_EQ(in.nextCode(), code); };
    next(1); EXPECT_EQ(in.readString(), QvString(u"Tëxt"));
    next(8); EXPECT_EQ(in.readString(), QvString(u"Layer"));
    next(5); EXPECT_EQ(in.readHandle(), QvDbHandleValue(0x2AF));
    next(290); EXPECT_EQ(in.readInt16(), 1);
    next(280); EXPECT_EQ(in.readInt8(), -1);
    next(281); EXPECT_EQ(in.readUInt8(), 255);
    next(70); EXPECT_EQ(in.readInt16(), -300);
    next(90); EXPECT_EQ(in.readInt32(), -70000);
    next(91); EXPECT_EQ(in.readUInt32(), 3000000000u);
    next(40); EXPECT_EQ(in.readDouble(), 2.5);
    next(50); EXPECT_EQ(in.readAngle(), 1.25);
    next(10); EXPECT_TRUE(in.readPoint3d().coincides(QvGePoint3d(1, 2, 3)));
    next(11); EXPECT_TRUE(in.readPoint2d().coincides(QvGePoint2d(4, 5)));
    next(210); EXPECT_EQ(in.readVector3d(), QvGeVector3d(0, 0, -1));
    next(12);
    const QvGeScaleFactors scale = in.readScale3d();
    EXPECT_EQ(std::vector<double>({scale.sx, scale.sy, scale.sz}), std::vector<double>({2, 3, 4}));
    QvBinaryData chunk;
    next(310); in.readBinaryChunk(chunk);
    EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.end()), std::vector<std::uint8_t>(bytes, bytes + 4));
    next(330); EXPECT_EQ(in.readObjectId(), layerZero);
    // A group left unread is skipped, its reference with it.
    next(360);
    next(390); EXPECT_EQ(in.readObjectId(), layerZero);
    EXPECT_TRUE(in.atObjectEnd());
  }
}

// The bits themselves: a signed 8-bit -1 is the BS 0xFFFF, a 2D point three BD with
// z = 0, and the closing code 0 ends the groups whatever follows.
TEST_F(ProxyFilersTest, TheDxfFormBitsAreThoseOfTheEncoding)
{
  QvProxyStuff kept = captured(kDwgR2000, [](QvDbDxfFiler& out) {
    out.writeInt8(280, -1);
    out.writePoint2d(10, QvGePoint2d(7, 8));
  });
  QvDwgStream bits;
  bits.attachBuffer(kept.data.bytes.data(), std::uint32_t(kept.data.bytes.size()));
  bits.setBitLength(kept.data.bitCount);
  EXPECT_EQ(bits.readBitShort(), 280);
  EXPECT_EQ(std::uint16_t(bits.readBitShort()), 0xFFFF);
  EXPECT_EQ(bits.readBitShort(), 10);
  EXPECT_TRUE(bits.readBitPoint3d().coincides(QvGePoint3d(7, 8, 0)));
  EXPECT_EQ(bits.readBitShort(), 0);
  EXPECT_TRUE(bits.isExhausted());

  QvDwgStream tail;
  tail.writeBits(kept.data);
  tail.writeBitShort(70);
  tail.writeBitShort(5);
  kept.data = QvDwgBitBuffer{tail.buffer(), tail.bitLength()};
  QvProxy2OrigDxfFiler in;
  in.openForReading(m_database.get(), kept);
  EXPECT_EQ(in.nextCode(), 280);
  EXPECT_EQ(in.nextCode(), 10);
  EXPECT_TRUE(in.atObjectEnd());
}

// Values read out of order fail cleanly: a value before its code, an id past the
// references, a byte chunk over 65535 bytes or cut short. Chunks of 32768 bytes and
// more read back whole.
TEST_F(ProxyFilersTest, MisuseAndDamageFailCleanly)
{
  const std::vector<std::uint8_t> large(40000, 0xA5);
  const QvProxyStuff kept = captured(kDwgR2000, [&](QvDbDxfFiler& out) {
    out.writeBinaryChunk(310, large.data(), std::uint32_t(large.size()));
    out.writeObjectId(340, m_database->layerZeroId());
    EXPECT_EQ(errorCodeOf([&] { out.writeBinaryChunk(310, large.data(), 65536); }), eInvalidInput);
  });
  QvProxy2OrigDxfFiler in;
  in.openForReading(m_database.get(), kept);
  EXPECT_EQ(errorCodeOf([&] { in.readInt16(); }), eBadDxfSequence);
  QvBinaryData chunk;
  in.nextCode();
  in.readBinaryChunk(chunk);
  EXPECT_EQ(chunk.length(), large.size());
  in.nextCode();
  in.readObjectId();
  in.pushBackItem();
  in.nextCode();
  EXPECT_EQ(in.readObjectId(), m_database->layerZeroId());

  QvProxyStuff noReferences = kept;
  noReferences.references.clear();
  QvProxy2OrigDxfFiler orphan;
  orphan.openForReading(m_database.get(), noReferences);
  orphan.nextCode();
  orphan.nextCode();
  EXPECT_EQ(errorCodeOf([&] { orphan.readObjectId(); }), eInvalidIndex);

  QvProxyStuff cut = kept;
  cut.data.bitCount = 20 * 8;
  cut.data.bytes.resize(20);
  QvProxy2OrigDxfFiler shortened;
  shortened.openForReading(m_database.get(), cut);
  shortened.nextCode();
  EXPECT_EQ(errorCodeOf([&] { shortened.readBinaryChunk(chunk); }), eEndOfFile);
}

// A proxy of a class the system has becomes an object of it: from data in DXF form and
// in DWG form (the class's own part after the common one), with the transform the proxy
// kept applied once and its extension dictionary gone.
TEST_F(ProxyFilersTest, AProxyOfAKnownClassIsRestoredWithItsKeptTransform)
{
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putStartPoint(QvGePoint3d(1, 2, 0));
  line->putEndPoint(QvGePoint3d(4, 6, 0));
  addToModelSpace(line.get());
  line->setLayerId(m_database->layerZeroId());
  for (const bool dxfForm : {true, false}) {
    SCOPED_TRACE(dxfForm);
    QvSmartPtr<QvDbProxyEntity> proxy = lineProxy(dxfForm);
    const QvDbObjectId id = proxy->objectImpl()->objectId();
    QvProxyStuff& kept = proxy->proxyImpl()->kept;
    if (dxfForm) {
      // The line's own groups, from its subclass marker on.
      QvProxyStuff whole = kept;
      QvProxy2OrigDxfFiler writer;
      writer.openForWriting(m_database.get(), whole);
      line->writeDxfData(&writer);
      writer.finish();
      QvProxy2OrigDxfFiler reader;
      reader.openForReading(m_database.get(), whole);
      while (!reader.atSubclass(u"AcDbLine"))
        reader.nextCode();
      writer.openForWriting(m_database.get(), kept);
      writer.writeSubclassMarker(u"AcDbLine");
      while (!reader.atObjectEnd())
        writer.copyItem(&reader);
      writer.finish();
    }
    else {
      // The line's own part: its whole data less the common part of an entity.
      QvProxyStuff whole = kept;
      QvProxyStuff common = kept;
      QvDwgProxyFiler writer;
      writer.openForWriting(m_database.get(), whole);
      line->writeDwgData(&writer);
      writer.finish();
      writer.openForWriting(m_database.get(), common);
      line->QvDbEntity::writeDwgData(&writer);
      writer.finish();
      QvDwgStream bits;
      bits.attachBuffer(whole.data.bytes.data(), std::uint32_t(whole.data.bytes.size()));
      bits.setBitLength(whole.data.bitCount);
      bits.seekBits(common.data.bitCount);
      kept.data = bits.readRemainingBits();
      kept.references.assign(whole.references.begin() + std::ptrdiff_t(common.references.size()),
                             whole.references.end());
    }
    keepProxyTransform(proxy.get(), QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)));
    const QvSmartPtr<QvDbObject> restored = restoreFromProxy(proxy.get(), nullptr);
    ASSERT_TRUE(restored);
    proxy->close();
    restored->close();
    const QvSmartPtr<QvDbLine> rebuilt(id.openObjectOrThrow(kForRead));
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(rebuilt->startPoint().coincides(QvGePoint3d(11, 2, 0)));
    EXPECT_TRUE(rebuilt->endPoint().coincides(QvGePoint3d(14, 6, 0)));
    EXPECT_EQ(rebuilt->getLayerId(), m_database->layerZeroId());
    EXPECT_EQ(rebuilt->ownerIdChecked(), line->ownerIdChecked());
    EXPECT_TRUE(rebuilt->extensionDictionaryId().isNullId());
  }
}

// Kept data that the class cannot read leaves the proxy as it was, holding its id.
TEST_F(ProxyFilersTest, AProxyWhoseDataFailsToReadStays)
{
  for (const bool dxfForm : {true, false}) {
    SCOPED_TRACE(dxfForm);
    QvSmartPtr<QvDbProxyEntity> proxy = lineProxy(dxfForm);
    const QvDbObjectId id = proxy->objectImpl()->objectId();
    QvProxyStuff& kept = proxy->proxyImpl()->kept;
    kept.data = QvDwgBitBuffer{{0xFF}, 3};
    EXPECT_FALSE(restoreFromProxy(proxy.get(), nullptr));
    EXPECT_FALSE(kept.saveUnwrapped);
    proxy->close();
    EXPECT_TRUE(QvSmartPtr<QvDbProxyEntity>(id.openObjectOrThrow(kForRead)));
  }
}

// The proxy objects of example_r14.dxf whose classes the system has (four xrecords and
// seven dimension associations, kept as DWG bits) load as those objects, equal to the
// same objects of the drawing's DWG twin (which lacks the fourth xrecord).
TEST_F(ProxyFilersTest, TheDrawingsProxiesOfKnownClassesLoadAsThoseObjects)
{
  const QvSmartPtr<QvDbDatabase> fromDxf = readSampleDrawing("example_r14.dxf");
  const QvSmartPtr<QvDbDatabase> fromDwg = readSampleDrawing("example_r14.dwg");
  const QvSmartPtr<QvDbXrecord> fourth(fromDxf->idFromHandle(QvDbHandleValue(0xE76)).openObjectOrThrow(kForRead));
  ASSERT_TRUE(fourth);
  EXPECT_EQ(resBufItems(fourth->dataChain()).size(), 10u);
  for (const std::uint64_t handle : {0x2B8, 0x2BA, 0x2BC, 0x42F, 0x452, 0x466, 0x47E, 0x496, 0x4AE, 0x4C6}) {
    SCOPED_TRACE(handle);
    const QvSmartPtr<QvDbObject> restored(fromDxf->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbObject> twin(fromDwg->idFromHandle(QvDbHandleValue(handle)).openObjectOrThrow(kForRead));
    EXPECT_FALSE(keptProxyDataOf(restored.get()));
    EXPECT_EQ(restored->classOf(), twin->classOf());
    EXPECT_EQ(dxfOf(restored.get(), DxfForm::text), dxfOf(twin.get(), DxfForm::text));
  }
}

}
