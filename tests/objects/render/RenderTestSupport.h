#pragma once
#include "database/core/QvResBuf.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "DxfGroupsSupport.h"
#include "entities/EntityTestSupport.h"
#include "entities/QvDbLoadChecks.h"
#include "graphics/gi/QvGiLightTraits.h"
#include "QvTestSupport.h"
#include "SplitDwgFileStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The light traits classes of the graphics system's module, registered for a test that
// has not that module loaded.
class LightTraitsClasses
{
public:
  LightTraitsClasses()
  {
    for (const Routines& routines : kRoutines) {
      if (!routines.descriptor()) {
        routines.start();
        m_started.push_back(&routines);
      }
    }
  }
  ~LightTraitsClasses()
  {
    for (const Routines* routines : m_started)
      routines->stop();
  }
  LightTraitsClasses(const LightTraitsClasses&) = delete;
  LightTraitsClasses& operator=(const LightTraitsClasses&) = delete;

private:
  struct Routines
  {
    QvRxClass* (*descriptor)();
    void (*start)();
    void (*stop)();
  };
  static constexpr Routines kRoutines[] = {
      {&QvGiDistantLightTraitsImpl::classDescriptor, &QvGiDistantLightTraitsImpl::registerClass,
       &QvGiDistantLightTraitsImpl::unregisterClass},
      {&QvGiPointLightTraitsImpl::classDescriptor, &QvGiPointLightTraitsImpl::registerClass,
       &QvGiPointLightTraitsImpl::unregisterClass},
      {&QvGiSpotLightTraitsImpl::classDescriptor, &QvGiSpotLightTraitsImpl::registerClass,
       &QvGiSpotLightTraitsImpl::unregisterClass},
  };
  std::vector<const Routines*> m_started;
};

// The render objects' tests: a drawing of the host, sample drawings, and an object's own
// groups as its DXF writer gives them, which name every value it files. Base is
// EntityTest or one of its drawing fixtures.
template <class Base> class RenderTestOn : public Base
{
protected:
  using Base::m_database;

  // The groups after the subclass marker, as "code=value".
  std::vector<std::string> ownGroups(const QvDbObject* object, const std::string& marker)
  {
    const std::vector<FileRecord> records = recordsOf(this->dxfOf(object, DxfForm::text));
    std::vector<std::string> groups;
    bool mine = false;
    for (const Group& group : records.front().groups) {
      if (mine)
        groups.push_back(std::to_string(group.code) + "=" + group.value);
      mine = mine || (group.code == 100 && group.value == marker);
    }
    EXPECT_TRUE(mine) << marker;
    return groups;
  }
  // Whether two lists of own groups agree: the same codes, texts equal and numbers equal
  // to 12 significant digits (a DXF file keeps 16 of a DWG file's double); the first
  // difference is named.
  static ::testing::AssertionResult sameGroups(const std::vector<std::string>& a, const std::vector<std::string>& b)
  {
    if (a.size() != b.size()) {
      std::string extra;
      for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
          extra = (i < a.size() ? a[i] : "-") + " against " + (i < b.size() ? b[i] : "-");
          break;
        }
      return ::testing::AssertionFailure() << a.size() << " groups against " << b.size() << ", first " << extra;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i])
        continue;
      char* endA = nullptr;
      char* endB = nullptr;
      const std::size_t at = a[i].find('=');
      const double x = std::strtod(a[i].c_str() + at + 1, &endA);
      const double y = std::strtod(b[i].c_str() + at + 1, &endB);
      const bool numbers =
          at == b[i].find('=') && a[i].compare(0, at, b[i], 0, at) == 0 && *endA == '\0' && *endB == '\0';
      if (!numbers || std::abs(x - y) > 1e-12 * std::max(std::abs(x), std::abs(y)))
        return ::testing::AssertionFailure() << "group " << i << ": " << a[i] << " against " << b[i];
    }
    return ::testing::AssertionSuccess();
  }
  // Extended data as "code:value": texts of 1000 and 1001, numbers of 1070.
  static std::vector<std::string> describe(const QvResBuf* chain)
  {
    std::vector<std::string> items;
    for (const QvResBuf* item = chain; item; item = item->next().get()) {
      const int code = item->restype();
      items.push_back(std::to_string(code) + ":" +
                      (code == 1070 ? std::to_string(item->getInt16()) : item->getString().toUtf8()));
    }
    return items;
  }
  // A new object of the class in the drawing, open for write, without an owner.
  template <class T> QvSmartPtr<T> added()
  {
    QvSmartPtr<T> object = T::makeObject();
    m_database->addObject(object.get());
    return object;
  }
  // The source's fields written in the DWG form of a drawing file of the version and read
  // into a new object of its class; the read takes every bit written.
  template <class T> QvSmartPtr<T> throughDwgFile(const T* source, int version)
  {
    QvSmartPtr<QvDbFilerController> fileController = QvRxObjectImpl<QvDbFilerController>::createObject();
    fileController->setFileVersion(version, 0);
    fileController->setDatabase(m_database.get());
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(fileController.get());
    source->writeDwgData(stream.get());
    const std::uint64_t bits = stream->rewind();
    QvSmartPtr<T> copy = added<T>();
    EXPECT_EQ(copy->readDwgData(stream.get()), eOk);
    EXPECT_EQ(stream->bits().tellBits(), bits) << "version " << version;
    return copy;
  }
  // A new object of the class in the source's database, read from what the copy filer of
  // the version took of the source.
  template <class T> QvSmartPtr<T> throughCopy(const T* source, int version = kDwgR2007)
  {
    QvDbDatabase* database = source->objectImpl()->database();
    QvDbDwgCopyFiler filer(database ? database : m_database.get());
    filer.setDwgVersion(version, 0);
    source->writeDwgData(&filer);
    filer.rewind();
    QvSmartPtr<T> copy = T::makeObject();
    (database ? database : m_database.get())->addObject(copy.get());
    EXPECT_EQ(copy->readDwgData(&filer), eOk);
    return copy;
  }
  // The objects of the class the drawing holds, in handle order, open for write.
  template <class T> static std::vector<QvSmartPtr<T>> objectsOf(QvDbDatabase* drawing)
  {
    std::vector<QvDbObjectId> ids = loadedObjectIds<T>(drawing);
    std::sort(ids.begin(), ids.end(),
              [](const QvDbObjectId& a, const QvDbObjectId& b) { return a.handleOf() < b.handleOf(); });
    std::vector<QvSmartPtr<T>> objects;
    for (const QvDbObjectId& id : ids)
      objects.emplace_back(id.openObjectOrThrow(kForWrite).get());
    return objects;
  }
};

using RenderTest = RenderTestOn<EntityTest>;
