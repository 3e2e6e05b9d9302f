#pragma once
#include "geometry/QvGeMatrix4x4.h"

#include <cstdint>
#include <memory>

class QvBrBrep;
class QvGiViewportDraw;
class QvGiWorldDraw;
class MeshCache;

struct QvModelerTessellationParams;

// What draw is asked for; the first bit set in the order shaded, iso-lines, face
// loops, edges wins.
enum QvAcisDrawMode : std::uint32_t
{
  kAcisDrawIsolines = 1,
  kAcisDrawEdges = 2,
  kAcisDrawShaded = 4,
  kAcisDrawFaceLoops = 8,
};

// Draws one body of an ACIS model through the graphics interface.
class QvAcisRenderer
{
public:
  virtual ~QvAcisRenderer() = default;
  // The B-rep the next draws read; borrowed, it must outlive them.
  virtual const QvBrBrep* setBrep(const QvBrBrep* brep) = 0;
  virtual void enableCache() = 0;
  // With freeCache the cached mesh goes too.
  virtual void disableCache(bool freeCache) = 0;
  virtual bool isCaching() const = 0;
  // Borrowed; null draws with the defaults.
  virtual const QvModelerTessellationParams* setTessellationParams(const QvModelerTessellationParams* params) = 0;
  virtual const QvModelerTessellationParams* tessellationParams() const = 0;
  // True when drawn or when there is nothing to draw; false for a mode of no known bit.
  virtual bool draw(QvGiWorldDraw* worldDraw, std::uint32_t mode) = 0;
  // The outline of the body's cached mesh (built when missing or made with other
  // parameters) as seen in the viewport; false without a body or a mesh.
  virtual bool drawCached(QvGiViewportDraw* viewportDraw) = 0;
  // The matrix applies after whatever transform the cached mesh has.
  virtual void transformCache(const QvGeMatrix4x4& matrix) = 0;
};

class QvAcisRendererImpl : public QvAcisRenderer
{
public:
  QvAcisRendererImpl();
  ~QvAcisRendererImpl() override;
  const QvBrBrep* setBrep(const QvBrBrep* brep) override;
  void enableCache() override { m_caching = true; }
  void disableCache(bool freeCache) override;
  bool isCaching() const override { return m_caching; }
  const QvModelerTessellationParams* setTessellationParams(const QvModelerTessellationParams* params) override;
  const QvModelerTessellationParams* tessellationParams() const override { return m_params; }
  bool draw(QvGiWorldDraw* worldDraw, std::uint32_t mode) override;
  bool drawCached(QvGiViewportDraw* viewportDraw) override;
  void transformCache(const QvGeMatrix4x4& matrix) override;

  MeshCache* cache() const { return m_cache.get(); }
  // Frees the cached mesh, caching on or off as it was: the body it was made of is gone.
  void dropCache();

private:
  const QvBrBrep* m_brep = nullptr;
  bool m_caching = false;
  const QvModelerTessellationParams* m_params = nullptr;
  std::unique_ptr<MeshCache> m_cache;
};
