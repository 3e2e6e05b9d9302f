#pragma once
#include "runtime/QvRxClass.h"

#include <cstdint>

// A graphics device and the views it draws.
class QvGsDevice : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsDevice);
};

class QvGsView : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGsView);

  // How the view shows faces: 1 wireframe; the other modes fill or shade (0, 3 and 4
  // without edges, 2, 5 and 6 with them).
  virtual std::int32_t renderMode() const { return m_renderMode; }
  virtual void setRenderMode(std::int32_t mode) { m_renderMode = mode; }

private:
  std::int32_t m_renderMode = 0;
};
