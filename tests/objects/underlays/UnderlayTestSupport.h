#pragma once
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/underlays/QvDbUnderlayDefinition.h"

// A loader for the tests: its files hold one item, "Sheet 1", which draws a line from the
// origin to (1, 0) and records what it was handed.

class TestItem : public QvDbUnderlayItem
{
public:
  bool worldDraw(QvGiWorldDraw* draw, const UnderlayDrawParams& params) const override
  {
    handed = params;
    ++draws;
    const QvGePoint3d line[2] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};
    draw->geometryInterface().drawPolyline(2, line);
    return true;
  }
  void viewportDraw(QvGiViewportDraw*, const UnderlayDrawParams& params) const override { handed = params; }
  int snapPoints(const QvGeMatrix4x4& transform, int, std::int32_t, const QvGePoint3d&, const QvGePoint3d&,
                 const QvGeMatrix4x4&, QvGePoint3dArray& points, const QvGeMatrix4x4&,
                 QvGePoint3dArray& scratch) const override
  {
    EXPECT_TRUE(scratch.isEmpty());
    points.append(QvGePoint3d() + transform.translationColumn());
    return eOk;
  }
  mutable UnderlayDrawParams handed;
  mutable int draws = 0;
};

class TestFile : public QvDbUnderlayFile
{
public:
  QvSmartPtr<QvDbUnderlayItem> item(const QvString& name) const override
  {
    if (name != QvString(u"Sheet 1"))
      return QvSmartPtr<QvDbUnderlayItem>();
    return QvSmartPtr<QvDbUnderlayItem>(QvRxObjectImpl<TestItem>::createObject().get());
  }
};

// Opens every path without a password; records the path asked for.
class TestLoader : public QvDbUnderlayHostPE
{
public:
  int load(QvString path, QvString password, QvSmartPtr<QvDbUnderlayFile>& file) const override
  {
    askedPath = path;
    if (password != QvString())
      return ePasswordRequired;
    file = QvRxObjectImpl<TestFile>::createObject();
    return eOk;
  }
  mutable QvString askedPath;
};

// The test loader attached to a definition class while it lives.
class AttachedLoader
{
public:
  explicit AttachedLoader(QvRxClass* definitionClass)
      : m_class(definitionClass)
  {
    m_class->setProtocolExtension(QvDbUnderlayHostPE::classDescriptor(), loader.get());
  }
  ~AttachedLoader() { m_class->removeProtocolExtension(QvDbUnderlayHostPE::classDescriptor()); }
  AttachedLoader(const AttachedLoader&) = delete;
  AttachedLoader& operator=(const AttachedLoader&) = delete;

  QvSmartPtr<TestLoader> loader = QvRxObjectImpl<TestLoader>::createObject();

private:
  QvRxClass* m_class;
};
