#pragma once
#include "database/drawing/QvDbDatabase.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "fileio/dwg/RecoverTestSupport.h"

#include <functional>
#include <string>
#include <vector>

// Drawings read with their work split over threads and on one thread alone, compared:
// the same result, the same audit reports, and the same ids in handle order with the
// same objects.
class SplitReadTest : public DwgLoadingTest
{
protected:
  using Reader = std::function<QvSmartPtr<QvDbDatabase>(QvDbAuditInfo*)>;
  struct Read
  {
    int code = eOk;
    // The error's description, which names the line or the record where it arose.
    std::string error;
    QvSmartPtr<QvDbDatabase> drawing;
    std::vector<std::string> reports;
  };
  // Makes the reads from now on split their work or not; the fixture puts back the
  // default when the test ends.
  virtual void splitWork(bool split) = 0;
  Read readWith(bool split, const Reader& read, bool audited);
  // The read split and not split give the same; loads: the read succeeds with objects.
  void expectSameSplit(const Reader& read, bool loads, bool audited = false);
};
