#include "platform/QvPolygonClipper.h"

#include "platform/clipper/QvPolygonClipperModule.h"

#include <dlfcn.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// The clipper module's entry, loaded by the first call and kept for the process.
QvIntersectPolygonsEntry intersectEntry()
{
  static std::once_flag loaded;
  static QvIntersectPolygonsEntry entry = nullptr;
  static std::string failure;
  std::call_once(loaded, [] {
    if (void* module = ::dlopen(QV_POLYGON_CLIPPER_MODULE, RTLD_NOW | RTLD_LOCAL))
      entry = reinterpret_cast<QvIntersectPolygonsEntry>(::dlsym(module, kQvIntersectPolygonsEntry));
    if (!entry) {
      const char* reason = ::dlerror();
      failure = std::string("cannot load the polygon clipper: ") + (reason ? reason : QV_POLYGON_CLIPPER_MODULE);
    }
  });
  if (!entry)
    throw std::runtime_error(failure);
  return entry;
}

} // namespace

std::vector<QvClipContour> intersectPolygons(const std::vector<QvClipContour>& subject,
                                             const std::vector<QvClipContour>& clip)
{
  std::vector<QvClipContour> result;
  switch (intersectEntry()(&subject, &clip, &result)) {
  case QvClipOutcome::done:
    return result;
  case QvClipOutcome::outOfMemory:
    throw std::bad_alloc();
  default:
    throw std::runtime_error("the polygon clipper failed");
  }
}
